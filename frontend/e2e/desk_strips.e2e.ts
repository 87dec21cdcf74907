// What the transcript's strips say of the snippet tools, in the real app against the scripted
// provider on 127.0.0.1: a stash and a search in one turn are told apart, each saying what it did.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('wharf', { 'README.md': '# Wharf\n', 'src/main.ts': 'export const crane = 2;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const stripTexts = (app: RunningApp) =>
  js<string[]>(app, `const b = [...document.querySelectorAll('[data-testid=assistant-block]')].at(-1); return b ? [...b.querySelectorAll('[data-testid=tool-strip] .tool-summary-text')].map((s) => s.textContent) : [];`);

describe('snippet strips', () => {
  it('tell a stash from a search and say what each did, turn after turn', { timeout: 180000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'wharf');
    const seen = await waitFor('the composer or the start view', async () =>
      (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
    20000);
    if (seen === 'start') await connectEndpoint(app, provider, 'scripted-coder');

    for (const round of [1, 2]) {
      provider.enqueue(
        toolCallsReply([
          { id: `call_stash_${round}`, name: 'user_snippets_stash', args: { content: `crane hook ${round}: lift with the left winch`, note: `crane note ${round}` } },
          { id: `call_search_${round}`, name: 'user_snippets_search', args: { query: `crane hook ${round}` } },
        ]),
      );
      provider.enqueue(textReply(`Stashed and found the crane note (${round}).`));
      await send(app, `Keep the crane note and find it again (${round}).`);
      await waitForSettledReply(app, `Stashed and found the crane note (${round}).`);
      const strips = await waitFor('the settled strip', async () => {
        const shown = await stripTexts(app);
        return shown.length && !shown.some((line) => line.endsWith('…')) ? shown : null;
      });
      await app.screenshot(`desk-strips-0${round}-snippets`);
      expect(strips).toEqual(['Snippets: Stashed · Search complete']);
    }
  });
});

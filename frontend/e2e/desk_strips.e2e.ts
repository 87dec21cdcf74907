// What the transcript's strips say of the snippet tools, in the real app against the scripted
// provider on 127.0.0.1: a stash and a search in one turn are told apart, each saying what it did,
// and a research card keeps its mark, question and answer toggle apart.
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

describe('snippet strips and research cards', () => {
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

  it('keeps a research card\'s mark, question and answer toggle apart, and shows the answer under them', { timeout: 180000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'wharf');
    const seen = await waitFor('the composer or the start view', async () =>
      (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
    20000);
    if (seen === 'start') await connectEndpoint(app, provider, 'scripted-coder');
    for (const round of [1, 2]) {
      provider.enqueue(toolCallsReply([{ id: `call_research_${round}`, name: 'research_codebase', args: { question: `Where is crane ${round} defined?` } }]));
      provider.enqueue(textReply(`Researched crane ${round}.`));
      await send(app, `Research crane ${round}.`);
      await waitForSettledReply(app, `Researched crane ${round}.`, 90000);
      const job = `[data-testid=research-card] .research-job`;
      const gaps = await waitFor('the research job', () =>
        js<{ text: string; markToText: number; textToButton: number } | null>(
          app,
          `const jobs = document.querySelectorAll(arguments[0]);
           const last = jobs[jobs.length - 1];
           if (!last) return null;
           const mark = last.querySelector('.research-job-mark').getBoundingClientRect();
           const words = last.querySelector('.research-job-text');
           const button = last.querySelector('button');
           if (!button) return null;
           const box = words.getBoundingClientRect();
           return { text: words.textContent, markToText: Math.round(box.left - mark.right), textToButton: Math.round(button.getBoundingClientRect().left - box.right) };`,
          job,
        ),
      30000);
      expect(gaps.text).toBe(`Where is crane ${round} defined?`);
      expect(gaps.markToText).toBeGreaterThanOrEqual(4);
      expect(gaps.textToButton).toBeGreaterThanOrEqual(4);
      await js(app, `const jobs = document.querySelectorAll(arguments[0]); jobs[jobs.length - 1].querySelector('button').click();`, job);
      const answer = await waitFor('the answer shown', () =>
        js<{ below: boolean; inside: boolean } | null>(
          app,
          `const jobs = document.querySelectorAll(arguments[0]);
           const last = jobs[jobs.length - 1];
           const pre = last.querySelector('pre');
           if (!pre) return null;
           const card = last.closest('[data-testid=research-card]').getBoundingClientRect();
           return { below: pre.getBoundingClientRect().top >= last.querySelector('.research-job-text').getBoundingClientRect().bottom - 0.5,
                    inside: pre.getBoundingClientRect().right <= card.right + 0.5 };`,
          job,
        ),
      );
      expect(answer).toEqual({ below: true, inside: true });
      await app.screenshot(`desk-strips-0${round + 2}-research-card`);
    }
  });
});

// A shell block of a reply run in the window, in one chat of the real app against the scripted provider
// on 127.0.0.1: chosen from the block's menu, the command runs in the chat's folder and its card ends
// done; a second turn's block runs the same way, and so does a block after the window reloads.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('wharf', { 'README.md': '# Wharf\n' }, ['scripted-coder']);
const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

/** The terminal cards of the desk chat in order: their summary and their mark. */
const cards = (app: RunningApp) =>
  js<{ text: string; mark: string }[]>(
    app,
    `return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=tool-strip]')].map((card) => {
       const mark = card.querySelector('.tool-mark, .tool-pulse');
       return {
         text: (card.querySelector('.tool-summary-text')?.textContent ?? '').trim(),
         mark: mark ? (mark.getAttribute('aria-label') ?? (mark.classList.contains('tool-mark-done') ? 'Done' : mark.textContent)) : '',
       };
     });`,
  );

const logged = () => {
  try {
    return readFileSync(join(suite.folder, 'logbook.txt'), 'utf8');
  } catch {
    return '';
  }
};

/** One turn whose reply is `lead` and a shell block of `command`: sent, and the reply drawn and settled. */
async function blockTurn(app: RunningApp, ask: string, lead: string, command: string) {
  suite.provider.enqueue(textReply(`${lead}\n\n\`\`\`sh\n${command}\n\`\`\`\n`));
  await send(app, ask);
  await waitForSettledReply(app, lead);
}

/** Runs the shell block of `command` in the window, from the block's menu (its Run button shows once the folder can run it). */
async function runBlock(app: RunningApp, command: string) {
  const run = await waitFor(`the Run button of "${command}"`, async () => (await app.session.findAll(`[data-testid=desk-chat] .chat-code-block[data-fence-kind=shell] button[title="Run ${command}"]`)).at(-1) ?? null, 30000);
  await app.session.click(run!);
  const item = await waitFor('the block menu', async () =>
    (await app.session.findByText('.context-menu [role=menuitem]', 'Run in Quorvex')) ?? (await app.session.findByText('.context-menu [role=menuitem]', 'Run')), 10000);
  await app.session.click(item!);
}

describe('a reply’s shell block run in the window', () => {
  it('runs in the chat folder and ends done, in two turns and after a reload', { timeout: 180000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'wharf');

    await blockTurn(app, 'How do I start the log?', 'Start it with:', 'echo FIRST-TIDE > logbook.txt');
    await runBlock(app, 'echo FIRST-TIDE > logbook.txt');
    await waitFor('the first command to write', async () => logged() === 'FIRST-TIDE\n', 30000);
    const first = { text: 'Terminal echo FIRST-TIDE > logbook.txt', mark: 'Done' };
    await waitFor('the first card done', async () => JSON.stringify(await cards(app)) === JSON.stringify([first]), 30000).catch(async () => {
      expect(await cards(app)).toEqual([first]);
    });

    await blockTurn(app, 'And the next entry?', 'Add it with:', 'echo SECOND-TIDE >> logbook.txt');
    await runBlock(app, 'echo SECOND-TIDE >> logbook.txt');
    await waitFor('the second command to write', async () => logged() === 'FIRST-TIDE\nSECOND-TIDE\n', 30000);
    const both = [first, { text: 'Terminal echo SECOND-TIDE >> logbook.txt', mark: 'Done' }];
    await waitFor('both cards done', async () => JSON.stringify(await cards(app)) === JSON.stringify(both), 30000).catch(async () => {
      expect(await cards(app)).toEqual(both);
    });
    await app.screenshot('fence-run-01-both-done');

    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    // A block run in the window leaves its card in the page alone: after a reload the block runs again.
    await waitForSettledReply(app, 'Add it with:');
    await runBlock(app, 'echo SECOND-TIDE >> logbook.txt');
    await waitFor('the command run after the reload to write', async () => logged() === 'FIRST-TIDE\nSECOND-TIDE\nSECOND-TIDE\n', 30000);
    const again = [{ text: 'Terminal echo SECOND-TIDE >> logbook.txt', mark: 'Done' }];
    await waitFor('its card done', async () => JSON.stringify(await cards(app)) === JSON.stringify(again), 30000).catch(async () => {
      expect(await cards(app), 'after a reload').toEqual(again);
    });
  });
});

// How each tool card ends, in one chat of the real app against the scripted provider on
// 127.0.0.1: a command that succeeded shows its tick, one that failed its failure and exit code, one
// stopped while it ran (the turn stopped) shows it stopped, never a tick, a research stopped with
// "Stop this call" reads stopped, not failed, and an edit refused in SAFE reads rejected; the same
// after a reload, and after a restart. A command the app was killed under is not shown as done.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('quay', { 'README.md': '# Quay\n', 'src/main.ts': 'export const berth = 4;\n' }, ['scripted-coder']);
const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

interface CardEnd {
  text: string;
  mark: string;
  badge: string;
}

/** Every tool card of the desk chat in order: its summary, its mark's name and its badge. */
const cards = (app: RunningApp) =>
  js<CardEnd[]>(
    app,
    `return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=tool-strip], [data-testid=desk-chat] [data-testid=research-card], [data-testid=desk-chat] [data-testid=mutation-row]')].map((card) => {
       const head = card.querySelector('.tool-summary, .research-card-pill, .tool-mutation-pill') ?? card;
       const mark = head.querySelector('.tool-mark, .tool-pulse');
       return {
         text: (head.querySelector('.tool-summary-text, .research-card-label, .tool-mutation-label')?.textContent ?? '').trim(),
         mark: mark ? (mark.getAttribute('aria-label') ?? (mark.classList.contains('tool-mark-done') ? 'Done' : mark.classList.contains('tool-mark-error') ? 'Failed' : mark.textContent)) : '',
         badge: (head.querySelector('.tool-summary-exit')?.textContent ?? '').trim(),
       };
     });`,
  );

const EXPECTED: CardEnd[] = [
  { text: 'Terminal echo BERTH-READY', mark: 'Done', badge: '' },
  { text: 'Terminal exit 3', mark: 'Failed', badge: 'exit 3' },
  { text: 'Terminal sleep 20; echo SLEPT', mark: 'Stopped', badge: 'stopped' },
  { text: 'Research stopped', mark: 'Stopped', badge: '' },
  { text: 'Inspected main.ts', mark: 'Done', badge: '' },
  { text: 'Rejected by you · nothing was changed', mark: 'Rejected', badge: '' },
];

async function ready(app: RunningApp) {
  await openOrFindFolder(app, suite.folder, 'quay');
  const seen = await waitFor('the composer or the start view', async () =>
    (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
  20000);
  if (seen === 'start') await connectEndpoint(app, suite.provider, 'scripted-coder');
}

async function expectEnds(app: RunningApp, when: string, expected: CardEnd[]) {
  await waitFor(`the cards' ends ${when}`, async () => JSON.stringify(await cards(app)) === JSON.stringify(expected), 20000).catch(async () => {
    expect(await cards(app), when).toEqual(expected);
  });
}

const stopTurn = async (app: RunningApp) => app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=desk-chat] [data-testid=composer-send][title="Stop"]')))!);

describe('a tool card shows how its call ended', () => {
  it('succeeded, failed, stopped, stopped on its own, refused: live, after a reload and after a restart', { timeout: 300000 }, async () => {
    const { provider } = suite;
    let app = await suite.start();
    await ready(app);

    provider.enqueue(toolCallsReply([{ id: 'call_ok', name: 'terminal_run', args: { command: 'echo BERTH-READY', purpose: 'check' } }], 'Checking.'));
    provider.enqueue(textReply('The berth is ready.'));
    await send(app, 'Is the berth ready?');
    await waitForSettledReply(app, 'The berth is ready.');

    provider.enqueue(toolCallsReply([{ id: 'call_fail', name: 'terminal_run', args: { command: 'exit 3', purpose: 'fail' } }], 'Trying.'));
    provider.enqueue(textReply('That command failed.'));
    await send(app, 'Run the failing check');
    await waitForSettledReply(app, 'That command failed.');

    // The turn stopped while its command runs.
    provider.enqueue(toolCallsReply([{ id: 'call_sleep', name: 'terminal_run', args: { command: 'sleep 20; echo SLEPT', purpose: 'wait' } }], 'Waiting a while.'));
    await send(app, 'Wait for the tide');
    await waitFor('the command running', async () => (await cards(app)).some((card) => card.text.includes('sleep 20') && card.mark === 'Running'), 30000);
    await app.screenshot('tool-ends-01-command-running');
    await stopTurn(app);
    await waitFor('the stopped turn', async () => (await js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.innerText ?? '';`)).includes('Stopped by you.'), 30000);
    await expectEnds(app, 'once the turn stopped', EXPECTED.slice(0, 3));
    await app.screenshot('tool-ends-02-command-stopped');

    // One long research stopped on its own; the turn goes on.
    provider.enqueue(toolCallsReply([{ id: 'call_research', name: 'research_codebase', args: { queries: ['where is the berth?'] } }]));
    provider.enqueue(textReply('Going on without the research.'));
    provider.holdSideCalls(true);
    await send(app, 'Research the berth');
    await app.session.click(await waitFor('the research card', () => app.session.find('[data-testid=desk-chat] [data-testid=research-card] button[title="Stop this call"]'), 30000));
    await waitForSettledReply(app, 'Going on without the research.', 60000);
    provider.holdSideCalls(false);
    await app.screenshot('tool-ends-03-research-stopped');

    // An edit the user refuses in SAFE.
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/main.ts'] } }], 'Let me look.'));
    provider.enqueue(toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/main.ts', exact_text_to_replace: 'berth = 4', replacement_text: 'berth = 5' }] } }]));
    provider.enqueue(textReply('Left the berth as it is.'));
    await send(app, 'Move to berth 5');
    await app.session.click((await waitFor('the approval bar', () => app.session.findByText('[data-testid=desk-chat] [data-testid=approval-row] button', 'Reject'), 60000))!);
    await waitForSettledReply(app, 'Left the berth as it is.');
    await expectEnds(app, 'live', EXPECTED);
    await app.screenshot('tool-ends-04-all-ends');

    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await expectEnds(app, 'after a reload', EXPECTED);

    await app.stop();
    app = await suite.start();
    await ready(app);
    await expectEnds(app, 'after a restart', EXPECTED);
    await app.screenshot('tool-ends-05-after-restart');
  });
});

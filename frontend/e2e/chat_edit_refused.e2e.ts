// An edit the folder's policy refuses, in the real window against the scripted provider on 127.0.0.1:
// in SAFE mode, the agent's edit of a file the user blocked from AI edits is refused before any
// approval (none shows, not even for a moment), the file is left as it was, and the edit's card says
// why, in the words the model reads, also after a reload; the turn goes on, and an edit the policy
// allows still asks.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { approvalsSeen, connectEndpoint, feedText, openFolder, send, waitForSettledReply, watchApprovals } from './harness/chatSteps';
import { editReply } from './harness/jobScripts';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const ORIGINAL = 'RATE = 3\n';
const suite = chatSuite('ledger', { 'rates.py': ORIGINAL, 'README.md': '# Ledger\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);
const cards = (app: RunningApp) =>
  js<{ outcome: string; text: string }[]>(app, `return [...document.querySelectorAll('[data-testid=mutation-row]')].map((row) => ({ outcome: row.dataset.outcome, text: row.innerText }));`);

const toldModel = (id: string) => toolResultTold(suite.provider, id);

describe('an edit the folder refuses', () => {
  it('leaves its card with the reason the model is told, also after a reload', { timeout: 180000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'ledger');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await waitFor('the file in the tree', () => app.session.find('[role=treeitem][data-path="/rates.py"]'));
    await js(
      app,
      `const row = document.querySelector('[role=treeitem][data-path="/rates.py"]');
       const box = row.getBoundingClientRect();
       row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
    );
    await app.session.click(await waitFor('the menu item', () => app.session.findByText('.context-menu-item', 'Block AI edits')));

    suite.provider.enqueue(toolCallsReply([{ id: 'c_read', name: 'workspace_read_files', args: { paths: ['rates.py'] } }], 'Let me look.'));
    suite.provider.enqueue(editReply('c_rate', 'rates.py', 'RATE = 3', 'RATE = 4'));
    suite.provider.enqueue(textReply('The rate file is blocked, so I left it.'));
    await watchApprovals(app);
    await send(app, 'Raise the rate to 4');
    await waitForSettledReply(app, 'The rate file is blocked, so I left it.', 60000);
    expect(await approvalsSeen(app)).toEqual([]);
    const told = toldModel('c_rate');
    expect(told, JSON.stringify(suite.provider.requests.map((entry) => [entry.turn, entry.body.messages?.length, JSON.stringify(entry.body.messages).slice(-1500)]))).not.toBe('');
    expect(readFileSync(join(suite.folder, 'rates.py'), 'utf8')).toBe(ORIGINAL);
    expect(await app.session.findAll('[data-testid=approval-row]')).toHaveLength(0);

    // The reason's own sentence (its first line, without the tool's heading), as the card shows it.
    const reason = told.split('\n').map((line) => line.trim()).find((line) => /block/i.test(line)) ?? '';
    expect(reason, told).not.toBe('');
    const shown = await waitFor('the refused card', async () => (await cards(app)).find((card) => card.outcome === 'error') ?? null, 15000);
    expect(shown.text).toContain(reason);
    await app.screenshot('edit-refused-01-card-with-reason');

    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes('The rate file is blocked'), 30000);
    const again = await waitFor('the refused card after the reload', async () => (await cards(app)).find((card) => card.outcome === 'error') ?? null, 15000);
    expect(again.text).toContain(reason);

    // After the reload, in the same chat: the blocked file again shows no approval, while an edit the
    // policy allows asks, and once approved is made.
    await watchApprovals(app);
    // Each turn reads the file first: the edit tool is offered for files the chat has read.
    suite.provider.enqueue(toolCallsReply([{ id: 'c_read_again', name: 'workspace_read_files', args: { paths: ['rates.py'] } }], 'Let me look again.'));
    suite.provider.enqueue(editReply('c_rate_again', 'rates.py', 'RATE = 3', 'RATE = 5'));
    suite.provider.enqueue(textReply('Still blocked, still left.'));
    await send(app, 'Try the rate once more');
    await waitForSettledReply(app, 'Still blocked, still left.', 60000);
    expect(await approvalsSeen(app)).toEqual([]);
    expect(readFileSync(join(suite.folder, 'rates.py'), 'utf8')).toBe(ORIGINAL);
    suite.provider.enqueue(toolCallsReply([{ id: 'c_read_readme', name: 'workspace_read_files', args: { paths: ['README.md'] } }], 'Let me read it.'));
    suite.provider.enqueue(editReply('c_readme', 'README.md', '# Ledger', '# Ledger of rates'));
    suite.provider.enqueue(textReply('The README is renamed.'));
    await send(app, 'Rename the README heading');
    const approve = await waitFor('the approval of the allowed edit', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 60000).catch((error) => {
      throw new Error(`${String(error)}; the model was told: ${toldModel('c_readme')}`);
    });
    await app.session.click(approve);
    await waitForSettledReply(app, 'The README is renamed.', 60000);
    expect((await approvalsSeen(app)).length).toBeGreaterThan(0);
    expect(readFileSync(join(suite.folder, 'README.md'), 'utf8')).toBe('# Ledger of rates\n');
    expect(readFileSync(join(suite.folder, 'rates.py'), 'utf8')).toBe(ORIGINAL);
    await app.screenshot('edit-refused-02-allowed-edit-asked');
  });
});

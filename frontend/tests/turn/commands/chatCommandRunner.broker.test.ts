// A reply's shell block run in the window of the browser edition, over the local tunnel to a desktop,
// against the real test broker: the row keeps the desktop's receipt when it has a boundary, and the
// window's own receipt when the desktop gave only text.
import { describe, expect, it } from 'vitest';

import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { applyWindowView, DEFAULT_WINDOW_VIEW, resetWindowViewForTests } from '../../../src/lanes/windowView';
import { runCommandInWindow } from '../../../src/turn/commands/chatCommandRunner';
import { createTunnelTools } from '../../../src/workspace/tunnel/tunnelTools';
import { initWorkspaceTools, resetWorkspaceToolsForTests } from '../../../src/workspace/tools/workspaceTools';
import { coreBoundary } from '../../support/terminalBoundary';
import { brokerPerFile, treeAnswerOf, TunnelDesktop, type Answer } from '../../support/tunnelDesktop';

const CHAT = 'desk-7';
const file = brokerPerFile(() => {
  resetWorkspaceToolsForTests();
  resetWindowViewForTests();
  resetThreadFeedsForTests();
});

/** A desktop whose terminal answers each command line with the next of `answers`, reached through a connected tunnel. */
async function desktopAnswering(answers: Answer[]): Promise<TunnelDesktop> {
  const desktop = new TunnelDesktop(file.broker, file.tunnelId('fence-run'));
  desktop.on('list_files', () => treeAnswerOf({ '/README.md': '# Wharf\n' })).on('execute', () => answers.shift() ?? { type: 'error', text: 'no more answers' });
  const harness = await file.linkedPage(desktop, [{ chatId: CHAT, name: 'wharf', path: '/home/user/wharf', windowLabel: 'main', active: true }]);
  initWorkspaceTools(harness.state, createTunnelTools(harness.actions.tunnelCommand));
  applyWindowView({ ...DEFAULT_WINDOW_VIEW, deskChatId: CHAT });
  return desktop;
}

const rows = () => threadFeedItems(CHAT).map((item) => ({ status: item.status, result: item.result, observation: item.observation as Record<string, unknown> }));

const RECEIPT_TEXT = 'Terminal Command Receipt\nstatus: completed\ncommand: npm test\nexit_code: 0';
const CORE_REPORT = JSON.stringify({
  text: `${RECEIPT_TEXT}\nsession_id: term-2`,
  boundary: coreBoundary({ status: 'failed', command: 'npm test', sessionId: 'term-2', intent: 'verify_project', exitCode: 1, recentOutput: '1 failing' }),
});

describe('a shell block run in the window over the tunnel', () => {
  it('keeps the desktop\u2019s receipt, and writes one of its own for a desktop that gave only text, run after run in one chat', { timeout: 30000 }, async () => {
    await desktopAnswering([
      { type: 'done', text: 'FIRST-TIDE\n' },
      { type: 'done', text: RECEIPT_TEXT },
      { type: 'done', text: CORE_REPORT },
    ]);

    const plain = await runCommandInWindow('echo FIRST-TIDE');
    expect(plain.ok).toBe(true);
    const written = 'Terminal Command Receipt\nstatus: completed\ncommand: echo FIRST-TIDE\nexit_code: 0\nrecent_output:\n```text\nFIRST-TIDE\n\n```';
    expect(plain.text).toBe(written);
    expect(rows()[0]).toMatchObject({ status: 'done', result: written, observation: { terminalStatus: 'completed', exitCode: 0, stdout: 'FIRST-TIDE\n', summary: 'Terminal command completed.' } });

    // A text that is a receipt already is kept as the desktop wrote it.
    const kept = await runCommandInWindow('npm test');
    expect(kept.text).toBe(RECEIPT_TEXT);

    // The desktop's own report: its text and boundary, as they came.
    const reported = await runCommandInWindow('npm test');
    expect(reported).toMatchObject({ ok: false, text: `${RECEIPT_TEXT}\nsession_id: term-2` });
    expect(reported.observation).toMatchObject({ terminalStatus: 'failed', exitCode: 1, terminalSessionId: 'term-2', summary: 'npm test failed with exit code 1.' });
  });
});

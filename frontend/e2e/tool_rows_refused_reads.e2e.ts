// Reads and commands the workspace refuses, in the real window against the scripted provider on
// 127.0.0.1: a read of a file that is not there, a read of a path outside the folder and a command
// naming a path outside it are each answered to the model with the reason, and each has a row that
// does not pass for a read or a run that went well, and names the reason.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { feedText, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';

const suite = chatSuite('uris', { 'uri.py': 'def merge(base, ref):\n    return ref\n' }, ['scripted-coder']);

/** The feed's text from the turn asked with `ask` on. */
async function turnText(app: RunningApp, ask: string, call: { id: string; name: string; args: Record<string, unknown> }, reply: string): Promise<string> {
  suite.provider.enqueue(toolCallsReply([call], 'Trying.'));
  suite.provider.enqueue(textReply(reply));
  await send(app, ask);
  await waitForSettledReply(app, reply, 60000);
  await app.screenshot(`refused-reads-${call.id}`);
  const text = await feedText(app);
  return text.slice(text.lastIndexOf(ask));
}

const CASES = [
  { ask: 'Read the missing module', call: { id: 'call_missing', name: 'workspace_read_files', args: { paths: ['nope.py'] } }, told: 'no such file', passes: /✓\s*Inspected nope\.py/ },
  { ask: 'Read the file next door', call: { id: 'call_outside', name: 'workspace_read_files', args: { paths: ['../secret.txt'] } }, told: 'Path cannot escape the workspace.', passes: /✓\s*Inspected/ },
  { ask: 'Show the file next door', call: { id: 'call_shell', name: 'terminal_run', args: { command: 'cat ../secret.txt', purpose: 'look' } }, told: 'Shell path escapes the bound folders', passes: /✓\s*Terminal/ },
];

describe('the rows of refused reads and commands', () => {
  // Today the missing file's row reads "✓ Inspected nope.py", the outside read has no row at all, and
  // the refused command's row names no reason; marked to fail until each row tells what happened.
  it('do not pass for a read or a run that went well, and name the reason the model is told', { timeout: 180000 }, async () => {
    const app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'uris');
    for (const [index, { ask, call, told, passes }] of CASES.entries()) {
      const shown = await turnText(app, ask, call, `Answer ${index + 1}.`);
      expect(toolResultTold(suite.provider, call.id), ask).toContain(told);
      expect(shown, ask).not.toMatch(passes);
      expect(shown, ask).toContain(told);
    }
  });
});

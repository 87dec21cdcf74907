// The rows of a turn's tool calls in the browser edition, end to end in headless chromium on the page
// scripts/serve-web serves: a read and a search say what they did as the desktop window's rows do
// ("Inspected README.md", "Searched 1 query"), and a project program the browser cannot run (the
// model is told so) is not shown as a command that ran and passed.
import { describe, expect, it } from 'vitest';

import { feedText, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { grantedFolders, keepBrowserEditionSuite, openFolderChat } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('tool-rows');

const FILES = { 'README.md': '# uris\n\nA URI merger.\n', 'uri.py': 'def merge(base, ref):\n    return base.rsplit("/", 1)[0] + "/" + ref\n' };

async function turnWith(prompt: string, calls: { id: string; name: string; args: Record<string, unknown> }[], reply: string): Promise<string> {
  const browser = (suite.browser = await startChromium('desktop'));
  await browser.session.navigate(`${suite.server.origin}/`);
  const folders = grantedFolders(browser);
  await folders.make('rows/uris', FILES);
  await openFolderChat(browser, suite.provider, folders, 'rows/uris');
  suite.provider.enqueue(toolCallsReply(calls, 'Looking.'));
  suite.provider.enqueue(textReply(reply));
  await send(browser, prompt);
  await waitForSettledReply(browser, reply, 60000);
  await browser.screenshot(`browser-edition-tool-rows-${calls[0].name}`);
  return feedText(browser);
}

describe('the tool rows of a browser-edition turn', () => {
  // Today both rows read "✓ Inspect"; marked to fail until they say what they did.
  it('name the file a read inspected and count the queries a search ran', { timeout: 120000 }, async () => {
    const shown = await turnWith(
      'Where is merge, and what does the README say?',
      [
        { id: 'call_find', name: 'workspace_query', args: { query: 'merge' } },
        { id: 'call_read', name: 'workspace_read_files', args: { paths: ['README.md'] } },
      ],
      'merge is in uri.py.',
    );
    expect(shown).toContain('Searched 1 query');
    expect(shown).toContain('Inspected README.md');
  });

  // Today the row shows a green "✓ Terminal python3 …" for the command that did not run; marked to
  // fail until the row tells it apart from a command that ran and passed.
  it('show a project program the browser cannot run as not run', { timeout: 120000 }, async () => {
    const shown = await turnWith('Run the tests', [{ id: 'call_tests', name: 'terminal_run', args: { command: 'python3 -m unittest', purpose: 'run the tests' } }], 'The tests cannot run here.');
    expect(toolResultTold(suite.provider, 'call_tests')).toContain('Browser terminal cannot run `python3`');
    expect(shown).toContain('python3 -m unittest');
    expect(shown).not.toMatch(/✓\s*Terminal python3/);
  });
});

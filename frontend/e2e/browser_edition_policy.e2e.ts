// The browser edition's AI file policy as a user sets it, end to end in
// headless chromium on the page scripts/serve-web serves: an edit of a file
// the user hid from the agent, or blocked from AI edits, is refused before
// anyone is asked (no approval card shows, not even for a moment), the model
// reads the desktop's reason, the file is left as it was, and so are the
// agent's commands that would change it; after a reload, in the same chat, it
// is still refused while an edit the policy allows asks and, approved, is made.
import { describe, expect, it } from 'vitest';

import { approvalsSeen, connectEndpoint, feedText, send, waitForSettledReply, watchApprovals } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('policy');

const HIDDEN = 'Hidden from the agent by the user.';
const BLOCKED = 'AI edits are blocked for this path.';
const RATES = 'RATE = 3\n';
const SECRET = 'token=abc\n';

const toldModel = (id: string) => toolResultTold(suite.provider, id);


/** Picks an entry of a tree row's context menu, as a person does with a right click. */
async function treeMenu(folders: ReturnType<typeof grantedFolders>, path: string, item: string): Promise<void> {
  await folders.treeRow(path);
  await suite.browser!.session.execute(
    `const row = document.querySelector('[role=treeitem][data-path="' + arguments[0] + '"]');
     const box = row.getBoundingClientRect();
     row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
    path,
  );
  await suite.browser!.clickText('.context-menu-item', item, `the menu item ${item}`);
}

const edit = (id: string, path: string, from: string, to: string) => ({
  id,
  name: 'files_make_edits',
  args: { edits: [{ path, exact_text_to_replace: from, replacement_text: to }] },
});

describe('the browser edition\'s file policy', () => {
  it('refuses an edit of a hidden or blocked file before asking, with the desktop\'s reason, also after a reload', { timeout: 240000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('policy/ledger', { 'rates.py': RATES, 'secret.txt': SECRET, 'README.md': '# Ledger\n' });
    await folders.open('policy/ledger');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    await treeMenu(folders, '/secret.txt', 'Hide from agent');
    await treeMenu(folders, '/rates.py', 'Block AI edits');

    // First turn: the agent edits the hidden file, then the blocked one, then tries its commands on them.
    await watchApprovals(browser);
    suite.provider.enqueue(toolCallsReply([edit('c_secret', '/secret.txt', 'abc', 'xyz')], 'Rotating the token.'));
    suite.provider.enqueue(toolCallsReply([edit('c_rate', 'rates.py', 'RATE = 3', 'RATE = 4')], 'Raising the rate.'));
    suite.provider.enqueue(
      toolCallsReply([
        { id: 'c_echo', name: 'terminal_run', args: { command: 'echo "RATE = 9" > rates.py' } },
        { id: 'c_rm', name: 'terminal_run', args: { command: 'rm rates.py' } },
        { id: 'c_mv', name: 'terminal_run', args: { command: 'mv README.md rates.py' } },
      ]),
    );
    suite.provider.enqueue(textReply('Both files are kept from me, so I left them.'));
    await send(browser, 'Rotate the token and raise the rate');
    await waitForSettledReply(browser, 'Both files are kept from me, so I left them.', 60000);
    expect(await approvalsSeen(browser)).toEqual([]);
    expect(toldModel('c_secret')).toContain(`/secret.txt: ${HIDDEN}`);
    expect(toldModel('c_rate')).toContain(`rates.py: ${BLOCKED}`);
    for (const id of ['c_echo', 'c_rm', 'c_mv']) expect(toldModel(id), id).toContain(BLOCKED);
    expect(await feedText(browser)).toContain(BLOCKED);
    await browser.screenshot('browser-edition-policy-01-refused');

    // After a reload, in the same chat: still refused without a card, while an allowed edit asks.
    await browser.session.refresh();
    await folders.open('policy/ledger');
    await waitFor('the chat back', async () => (await feedText(suite.browser!)).includes('Both files are kept from me'), 30000);
    await watchApprovals(browser);
    suite.provider.enqueue(toolCallsReply([edit('c_rate_again', '/rates.py', 'RATE = 3', 'RATE = 5')], 'Once more.'));
    suite.provider.enqueue(toolCallsReply([edit('c_readme', '/README.md', '# Ledger', '# Ledger of rates')], 'The heading, then.'));
    suite.provider.enqueue(textReply('The README is renamed; the rate stays.'));
    await send(browser, 'Try the rate again, and rename the README heading');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approval of the allowed edit', 60000);
    await waitForSettledReply(browser, 'The README is renamed; the rate stays.', 60000);
    expect(toldModel('c_rate_again')).toContain(`/rates.py: ${BLOCKED}`);
    const asked = await approvalsSeen(browser);
    expect(asked).toHaveLength(1);
    expect(asked[0]).toContain('README.md');

    // Commit to Disk writes the one allowed edit; the files the policy keeps are as they were.
    await browser.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    await waitFor('the README committed', async () => (await folders.text('policy/ledger', 'README.md')) === '# Ledger of rates\n', 30000);
    expect(await folders.text('policy/ledger', 'rates.py')).toBe(RATES);
    expect(await folders.text('policy/ledger', 'secret.txt')).toBe(SECRET);
    await browser.screenshot('browser-edition-policy-02-allowed-asked');
  });
});

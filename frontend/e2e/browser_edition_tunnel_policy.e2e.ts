// The desktop's AI file policy as the browser edition meets it on the
// desktop's Remote Control tunnel, end to end: the real app with a folder
// whose file the user hid from the agent and another they blocked from AI
// edits (both from the desktop's tree), Remote Control on against the test
// broker, and the page scripts/serve-web serves opened in headless chromium
// with the desktop's tunnel. The agent's edit and creation of those files are
// refused before anyone is asked (no approval card shows, not even for a
// moment), in the desktop's words, and the files stay as they were, as they
// do when the agent's commands try them in the desktop's terminal; after a
// reload the chat is back (the page keeps it for the tunnel's folder) and, in
// its next turn, they are still refused while an edit the policy allows asks
// and, approved, is written on the desktop.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { approvalsSeen, connectEndpoint, feedText, openFolder, send, waitForSettledReply, watchApprovals } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders } from './browser_edition_steps';
import { keepTunnelSuite } from './browser_edition_tunnel_steps';
import { allowRemoteControl } from './remote_phone_steps';

const HIDDEN = 'Hidden from the agent by the user.';
const BLOCKED = 'AI edits are blocked for this path.';
const RATES = 'RATE = 3\n';
const SECRET = 'token=abc\n';
const suite = keepTunnelSuite('tunnel-policy', { homesOutOfTmp: true });

const toldModel = (id: string) => toolResultTold(suite.provider, id);

/** Picks an entry of a desktop tree row's context menu, as a person does with a right click. */
async function desktopTreeMenu(path: string, item: string): Promise<void> {
  await waitFor(`the row ${path}`, () => suite.app!.session.find(`[role=treeitem][data-path="${path}"]`));
  await suite.app!.session.execute(
    `const row = document.querySelector('[role=treeitem][data-path="' + arguments[0] + '"]');
     const box = row.getBoundingClientRect();
     row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
    path,
  );
  await suite.app!.session.click(await waitFor(`the menu item ${item}`, () => suite.app!.session.findByText('.context-menu-item', item)));
}

const edit = (id: string, path: string, from: string, to: string) => ({
  id,
  name: 'files_make_edits',
  args: { edits: [{ path, exact_text_to_replace: from, replacement_text: to }] },
});

describe('the browser edition on a desktop\'s tunnel, with the desktop\'s file policy', () => {
  it('refuses an edit of a hidden or blocked desktop file before asking, in the desktop\'s words, also after a reload', { timeout: 300000 }, async () => {
    const { app, folder } = await suite.startDesktop('ledger', { 'rates.py': RATES, 'secret.txt': SECRET, 'README.md': '# Ledger\n', 'kept/notes.md': 'notes\n' });
    await openFolder(app, folder, 'ledger');
    await desktopTreeMenu('/secret.txt', 'Hide from agent');
    await desktopTreeMenu('/rates.py', 'Block AI edits');
    await desktopTreeMenu('/kept', 'Block AI edits');
    await allowRemoteControl(app);
    const tunnelId = await suite.registeredTunnel();

    const browser = (suite.browser = await startChromium('desktop'));
    const page = suite.tunnelPage(tunnelId);
    await browser.session.navigate(page);
    const folders = grantedFolders(browser);
    await folders.treeRow('/README.md');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');

    // First turn: the agent edits the hidden file, the blocked one, and makes a file in a blocked folder.
    await watchApprovals(browser);
    suite.provider.enqueue(toolCallsReply([edit('c_secret', '/secret.txt', 'abc', 'xyz')], 'Rotating the token.'));
    suite.provider.enqueue(toolCallsReply([edit('c_rate', 'rates.py', 'RATE = 3', 'RATE = 4')], 'Raising the rate.'));
    suite.provider.enqueue(toolCallsReply([{ id: 'c_new', name: 'files_create_new', args: { path: 'kept/extra.md', content: 'more\n' } }], 'A new note.'));
    // The agent's commands through the tunnel run in the desktop's jail, which keeps the files too.
    suite.provider.enqueue(
      toolCallsReply([
        { id: 'c_echo', name: 'terminal_run', args: { command: 'echo "RATE = 9" > rates.py' } },
        { id: 'c_rm', name: 'terminal_run', args: { command: 'rm secret.txt' } },
        { id: 'c_mv', name: 'terminal_run', args: { command: 'mv README.md rates.py' } },
        { id: 'c_cat', name: 'terminal_run', args: { command: 'cat secret.txt' } },
        { id: 'c_kept', name: 'terminal_run', args: { command: 'echo more > kept/extra.md' } },
      ]),
    );
    suite.provider.enqueue(textReply('Those files are kept from me, so I left them.'));
    await send(browser, 'Rotate the token, raise the rate and add a note');
    await waitForSettledReply(browser, 'Those files are kept from me, so I left them.', 90000);
    expect(await approvalsSeen(browser)).toEqual([]);
    expect(toldModel('c_secret')).toContain(`/secret.txt: ${HIDDEN}`);
    expect(toldModel('c_rate')).toContain(`rates.py: ${BLOCKED}`);
    expect(toldModel('c_new')).toContain(`kept/extra.md: ${BLOCKED}`);
    for (const id of ['c_echo', 'c_rm', 'c_mv', 'c_cat', 'c_kept']) {
      expect(toldModel(id), id).toContain('status: failed');
      expect(toldModel(id), id).not.toContain('token=abc');
    }
    expect(await feedText(browser)).toContain(BLOCKED);
    expect(readFileSync(join(folder, 'rates.py'), 'utf8')).toBe(RATES);
    expect(readFileSync(join(folder, 'secret.txt'), 'utf8')).toBe(SECRET);
    expect(readFileSync(join(folder, 'README.md'), 'utf8')).toBe('# Ledger\n');
    expect(() => readFileSync(join(folder, 'kept/extra.md'))).toThrow();
    await browser.screenshot('browser-edition-tunnel-policy-01-refused');

    // After a reload, in the same chat (kept by the page for the tunnel's folder): still refused
    // without a card, while an allowed edit asks.
    await browser.session.refresh();
    await waitFor('the chat back', async () => (await feedText(browser)).includes('Those files are kept from me'), 60000);
    await watchApprovals(browser);
    suite.provider.enqueue(toolCallsReply([edit('c_rate_again', '/rates.py', 'RATE = 3', 'RATE = 5')], 'Once more.'));
    suite.provider.enqueue(toolCallsReply([edit('c_readme', '/README.md', '# Ledger', '# Ledger of rates')], 'The heading, then.'));
    suite.provider.enqueue(textReply('The README is renamed; the rate stays.'));
    await send(browser, 'Try the rate again, and rename the README heading');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approval of the allowed edit', 90000);
    await waitForSettledReply(browser, 'The README is renamed; the rate stays.', 90000);
    expect(toldModel('c_rate_again')).toContain(`/rates.py: ${BLOCKED}`);
    // Only the allowed edit was asked about (its bar may be drawn again while it waits).
    const asked = await approvalsSeen(browser);
    expect(asked.length, JSON.stringify(asked)).toBeGreaterThan(0);
    for (const row of asked) {
      expect(row).toContain('README.md');
      expect(row).not.toContain('rates.py');
    }
    await waitFor('the README written on the desktop', async () => readFileSync(join(folder, 'README.md'), 'utf8') === '# Ledger of rates\n', 30000);
    expect(readFileSync(join(folder, 'rates.py'), 'utf8')).toBe(RATES);
    expect(readFileSync(join(folder, 'secret.txt'), 'utf8')).toBe(SECRET);
    await browser.screenshot('browser-edition-tunnel-policy-02-allowed-asked');
  });
});

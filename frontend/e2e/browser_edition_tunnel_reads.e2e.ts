// Reads the desktop does not answer with a file, as the browser edition meets them on the desktop's
// Remote Control tunnel, end to end: the real app with a folder whose file the user hid from the
// agent, Remote Control on against the test broker, and the page scripts/serve-web serves opened in
// headless chromium with the desktop's tunnel. A read of a file that is not there, of a path outside
// the folder and of the hidden file each tell the model what happened, in the desktop's words, and
// each row says it rather than pass for a read that went well, also after a reload.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, feedText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders } from './browser_edition_steps';
import { keepTunnelSuite } from './browser_edition_tunnel_steps';
import { allowRemoteControl } from './remote_phone_steps';

const HIDDEN = 'Hidden from the agent by the user.';
const ESCAPES = 'Path cannot escape the workspace.';
const suite = keepTunnelSuite('tunnel-reads', { homesOutOfTmp: true });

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

const TURNS = [
  { ask: 'Read the missing module', call: { id: 'call_missing', name: 'workspace_read_files', args: { paths: ['nope.py'] } }, told: '/nope.py: no such file.', shown: 'nope.py: no such file.', passes: /✓\s*Inspected nope\.py/ },
  { ask: 'Read the file next door', call: { id: 'call_outside', name: 'workspace_read_files', args: { paths: ['../secret.txt'] } }, told: `/../secret.txt: ${ESCAPES}`, shown: `../secret.txt: ${ESCAPES}`, passes: /✓\s*Inspected/ },
  { ask: 'Read the token', call: { id: 'call_hidden', name: 'workspace_read_files', args: { paths: ['secret.txt'] } }, told: `/secret.txt: ${HIDDEN}`, shown: `secret.txt: ${HIDDEN}`, passes: /✓\s*Inspected/ },
];

/** Each turn's part of the feed's text, from its question to the next one's. */
const turnTexts = (text: string) => TURNS.map(({ ask }, at) => text.slice(text.indexOf(ask), at + 1 < TURNS.length ? text.indexOf(TURNS[at + 1].ask) : undefined));

describe('the browser edition on a desktop\'s tunnel, reading what is not there or not allowed', () => {
  it('tells the model the desktop\'s words and shows rows that do not pass for a read that went well, also after a reload', { timeout: 300000 }, async () => {
    const { app, folder } = await suite.startDesktop('reads', { 'uri.py': 'def merge(base, ref):\n    return ref\n', 'secret.txt': 'token=abc\n' });
    await openFolder(app, folder, 'reads');
    await desktopTreeMenu('/secret.txt', 'Hide from agent');
    await allowRemoteControl(app);
    const tunnelId = await suite.registeredTunnel();

    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(suite.tunnelPage(tunnelId));
    const folders = grantedFolders(browser);
    await folders.treeRow('/uri.py');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    for (const [index, { ask, call }] of TURNS.entries()) {
      suite.provider.enqueue(toolCallsReply([call], 'Trying.'));
      suite.provider.enqueue(textReply(`Answer ${index + 1}.`));
      await send(browser, ask);
      await waitForSettledReply(browser, `Answer ${index + 1}.`, 90000);
    }
    const check = (text: string, when: string) => {
      for (const [at, part] of turnTexts(text).entries()) {
        const { ask, shown, passes } = TURNS[at];
        expect(part, `${ask} ${when}`).toContain(shown);
        expect(part, `${ask} ${when}`).not.toMatch(passes);
      }
    };
    for (const { call, told } of TURNS) expect(toolResultTold(suite.provider, call.id), call.id).toBe(told);
    expect(JSON.stringify(suite.provider.requests.map((request) => request.body))).not.toContain('token=abc');
    await browser.screenshot('browser-edition-tunnel-reads-01-live');
    check(await feedText(browser), 'live');

    await browser.session.refresh();
    await waitFor('the chat back', async () => (await feedText(browser)).includes(`Answer ${TURNS.length}.`), 60000);
    await browser.screenshot('browser-edition-tunnel-reads-02-reloaded');
    check(await feedText(browser), 'after a reload');
  });
});

// The browser edition on a desktop's Remote Control tunnel, end to end: the
// real app with a folder open and a chat titled by its first message, Remote
// Control on against the test broker, and the page scripts/serve-web serves
// opened in headless chromium with the desktop's tunnel. The header names
// the desktop's folder (not the chat), and the tree is the one the desktop
// shows: what the desktop's .gitignore and its built-in rules leave out
// stays out.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders } from './browser_edition_steps';
import { keepTunnelSuite } from './browser_edition_tunnel_steps';
import { allowRemoteControl } from './remote_phone_steps';

const suite = keepTunnelSuite('tunnel');

describe('the browser edition on a desktop\'s tunnel', () => {
  it('names the desktop\'s folder in the header and shows the tree the desktop shows', { timeout: 180000 }, async () => {
    const { app, folder } = await suite.startDesktop('pyshop', {
      '.gitignore': 'scratch/\n*.log\n',
      'app.py': 'print("shop")\n',
      'lib/util.py': 'X = 1\n',
      'lib/__pycache__/util.cpython-311.pyc': 'compiled',
      'scratch/notes.txt': 'not for the tree\n',
      'debug.log': 'noise\n',
    });
    await openFolder(app, folder, 'pyshop');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    // The chat takes its title from its first message; the presence names the chat by it.
    suite.provider.enqueue(textReply('Ready.'));
    await send(app, 'Tidy the shop');
    await waitForSettledReply(app, 'Ready.', 60000);
    await allowRemoteControl(app);
    const tunnelId = await suite.registeredTunnel();

    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(suite.tunnelPage(tunnelId));
    const folders = grantedFolders(browser);
    await folders.treeRow('/app.py');
    await waitFor('the folder named in the header', async () => (await browser.shownTexts('.workspace-folder-name')).includes('pyshop'), 30000);
    expect(await browser.shownTexts('.workspace-folder-name')).not.toContain('Tidy the shop');
    await folders.treeRow('/lib/util.py');
    const paths = await folders.treePaths();
    for (const left of ['/scratch', '/scratch/notes.txt', '/debug.log', '/lib/__pycache__']) expect(paths).not.toContain(left);
    await browser.screenshot('browser-edition-tunnel-01-desktop-tree');
  });
});

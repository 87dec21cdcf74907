// The browser edition on a desktop's Remote Control tunnel, end to end: the
// real app with a folder open and a chat titled by its first message, Remote
// Control on against the test broker, and the page scripts/serve-web serves
// opened in headless chromium with the desktop's tunnel. The header names
// the desktop's folder (not the chat), and the tree is the one the desktop
// shows: what the desktop's .gitignore and its built-in rules leave out
// stays out.
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { appBinary, freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { startScriptedProvider, textReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, startPageServer, type PageServer } from './browser_edition_steps';
import { allowRemoteControl, startBroker, type RunningBroker } from './remote_phone_steps';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const distDir = join(frontendDir, 'dist');
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let server: PageServer | null = null;
let home: DataHome | null = null;
let app: RunningApp | null = null;
let browser: Chromium | null = null;

beforeAll(async () => {
  provider = await startScriptedProvider(['scripted-coder']);
  broker = await startBroker(distDir);
  server = await startPageServer(distDir);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    await browser?.screenshot('browser-edition-tunnel-failure-page').catch(() => '');
    await app?.screenshot('browser-edition-tunnel-failure-desktop').catch(() => '');
    console.log('app log:', app?.log().slice(-5000));
    console.log('broker log:', broker?.log().slice(-3000));
  }
  await browser?.stop();
  browser = null;
  await app?.stop();
  app = null;
});

afterAll(async () => {
  await server?.stop();
  await broker?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

/** The tunnel id the desktop registered with the broker's device registry. */
async function registeredTunnel(): Promise<string> {
  return waitFor(
    'the desktop in the registry',
    async () => {
      const answer = (await (await fetch(`${broker!.origin}/api/remote/tunnels`)).json()) as { tunnels?: { tunnelId?: string; online?: boolean }[] };
      return answer.tunnels?.find((tunnel) => tunnel.online && tunnel.tunnelId)?.tunnelId ?? null;
    },
    30000,
  );
}

describe('the browser edition on a desktop\'s tunnel', () => {
  it('names the desktop\'s folder in the header and shows the tree the desktop shows', { timeout: 180000 }, async () => {
    home = freshDataHome({ modelProvider: false });
    const folder = makeFolder(home, 'pyshop', {
      '.gitignore': 'scratch/\n*.log\n',
      'app.py': 'print("shop")\n',
      'lib/util.py': 'X = 1\n',
      'lib/__pycache__/util.cpython-311.pyc': 'compiled',
      'scratch/notes.txt': 'not for the tree\n',
      'debug.log': 'noise\n',
    });
    app = await startApp(home, appBinary, {
      QUORVEX_REMOTE_BROKER_URL: broker!.cliUrl,
      QUORVEX_REMOTE_REGISTRY_URL: broker!.origin,
      QUORVEX_REMOTE_PAGE_URL: `${broker!.origin}/remote`,
    });
    await openFolder(app, folder, 'pyshop');
    await connectEndpoint(app, provider!, 'scripted-coder');
    // The chat takes its title from its first message; the presence names the chat by it.
    provider!.enqueue(textReply('Ready.'));
    await send(app, 'Tidy the shop');
    await waitForSettledReply(app, 'Ready.', 60000);
    await allowRemoteControl(app);
    const tunnelId = await registeredTunnel();

    browser = await startChromium('desktop');
    const query = new URLSearchParams({ tunnel: tunnelId, broker: broker!.origin });
    await browser.session.navigate(`${server!.origin}/?${query.toString()}`);
    const folders = grantedFolders(browser);
    await folders.treeRow('/app.py');
    await waitFor('the folder named in the header', async () => (await browser!.shownTexts('.workspace-folder-name')).includes('pyshop'), 30000);
    expect(await browser.shownTexts('.workspace-folder-name')).not.toContain('Tidy the shop');
    await folders.treeRow('/lib/util.py');
    const paths = await folders.treePaths();
    for (const left of ['/scratch', '/scratch/notes.txt', '/debug.log', '/lib/__pycache__']) expect(paths).not.toContain(left);
    await browser.screenshot('browser-edition-tunnel-01-desktop-tree');
  });
});

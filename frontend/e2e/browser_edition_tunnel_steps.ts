// The stage of a browser-edition suite on a desktop's Remote Control tunnel: the scripted model, the
// test broker and the page server for the suite; the real app on a fresh data home with Remote Control
// pointed at that broker, and the page opened in chromium with the desktop's tunnel, for a test.
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll } from 'vitest';

import { appBinary, freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import type { Chromium } from './harness/chromium';
import { startScriptedProvider, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { startPageServer, type PageServer } from './browser_edition_steps';
import { startBroker, type RunningBroker } from './remote_phone_steps';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const distDir = join(frontendDir, 'dist');

export interface TunnelSuite {
  readonly provider: ScriptedProvider;
  readonly broker: RunningBroker;
  readonly server: PageServer;
  app: RunningApp | null;
  browser: Chromium | null;
  /** Starts the real app on a fresh data home with Remote Control on the suite's broker; the folder it holds. */
  startDesktop(folderName: string, files: Record<string, string>): Promise<{ app: RunningApp; folder: string }>;
  /** The tunnel id the desktop registered with the broker's device registry. */
  registeredTunnel(): Promise<string>;
  /** The browser edition's address on the desktop's tunnel. */
  tunnelPage(tunnelId: string): string;
}

/**
 * Keeps the stage for the suite. With `homesOutOfTmp` the data home (and with it the folder the agent's
 * commands run in, in the desktop's jail) is made under the build tree instead of /tmp.
 */
export function keepTunnelSuite(name: string, options: { homesOutOfTmp?: boolean } = {}): TunnelSuite {
  let provider: ScriptedProvider | null = null;
  let broker: RunningBroker | null = null;
  let server: PageServer | null = null;
  let home: DataHome | null = null;
  const tmpBefore = process.env.TMPDIR;
  const need = <T>(part: T | null, what: string): T => {
    if (!part) throw new Error(`the ${what} is not started yet`);
    return part;
  };
  const suite: TunnelSuite = {
    get provider() {
      return need(provider, 'scripted model');
    },
    get broker() {
      return need(broker, 'test broker');
    },
    get server() {
      return need(server, 'page server');
    },
    app: null,
    browser: null,
    async startDesktop(folderName, files) {
      home = freshDataHome({ modelProvider: false });
      const folder = makeFolder(home, folderName, files);
      const origin = suite.broker.origin;
      const app = await startApp(home, appBinary, {
        QUORVEX_REMOTE_BROKER_URL: suite.broker.cliUrl,
        QUORVEX_REMOTE_REGISTRY_URL: origin,
        QUORVEX_REMOTE_PAGE_URL: `${origin}/remote`,
      });
      suite.app = app;
      return { app, folder };
    },
    registeredTunnel: () =>
      waitFor(
        'the desktop in the registry',
        async () => {
          const answer = (await (await fetch(`${suite.broker.origin}/api/remote/tunnels`)).json()) as { tunnels?: { tunnelId?: string; online?: boolean }[] };
          return answer.tunnels?.find((tunnel) => tunnel.online && tunnel.tunnelId)?.tunnelId ?? null;
        },
        30000,
      ),
    tunnelPage: (tunnelId) => `${suite.server.origin}/?${new URLSearchParams({ tunnel: tunnelId, broker: suite.broker.origin }).toString()}`,
  };

  beforeAll(async () => {
    if (options.homesOutOfTmp) {
      const homesDir = join(frontendDir, '..', 'build', 'e2e-homes');
      mkdirSync(homesDir, { recursive: true });
      process.env.TMPDIR = homesDir;
    }
    provider = await startScriptedProvider(['scripted-coder']);
    broker = await startBroker(distDir);
    server = await startPageServer(distDir);
  });

  afterEach(async (context) => {
    if (context.task.result?.state === 'fail') {
      await suite.browser?.screenshot(`browser-edition-${name}-failure-page`).catch(() => '');
      await suite.app?.screenshot(`browser-edition-${name}-failure-desktop`).catch(() => '');
      console.log('app log:', suite.app?.log().slice(-5000));
      console.log('broker log:', broker?.log().slice(-3000));
    }
    await suite.browser?.stop();
    suite.browser = null;
    await suite.app?.stop();
    suite.app = null;
    if (home) removeDataHome(home);
    home = null;
  });

  afterAll(async () => {
    await server?.stop();
    await broker?.stop();
    await provider?.close();
    if (!options.homesOutOfTmp) return;
    if (tmpBefore === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = tmpBefore;
  });
  return suite;
}

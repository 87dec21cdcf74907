// What the Remote Control end-to-end tests start: the test broker (which also
// serves the built page and keeps the device registry), and the desktop's
// switch that turns Remote Control on; the phone is harness/chromium.
import { spawn, type ChildProcess } from 'node:child_process';
import { join, resolve } from 'node:path';

import type { RunningApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../..');

export const brokerBinary = process.env.QUORVEX_TEST_BROKER || join(repoRoot, 'build', 'quorvex-test-broker');

export interface RunningBroker {
  port: number;
  origin: string;
  cliUrl: string;
  log(): string;
  stop(): Promise<void>;
}

export interface BrokerOptions {
  /** The port to listen on (a broker started again where one stopped, as after a restart); any free one when absent. */
  port?: number;
  /** The built page it serves. */
  staticDir?: string;
  /** A folder for its test CA and certificate: it serves wss:// and https:// with them. */
  tlsDir?: string;
  /** Answers every desktop's upgrade with this HTTP status (503, say). */
  refuseDesktops?: number;
}

/** Starts build/quorvex-test-broker (serving the built page from a folder); resolves once it prints its port. */
export async function startBroker(staticDir: string | BrokerOptions): Promise<RunningBroker> {
  const options: BrokerOptions = typeof staticDir === 'string' ? { staticDir } : staticDir;
  const args: string[] = [];
  if (options.port) args.push('--port', String(options.port));
  if (options.staticDir) args.push('--static', options.staticDir);
  if (options.tlsDir) args.push('--tls', options.tlsDir);
  if (options.refuseDesktops) args.push('--refuse-desktops', String(options.refuseDesktops));
  let output = '';
  const child: ChildProcess = spawn(brokerBinary, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stderr?.on('data', (chunk) => (output += chunk));
  const port = await new Promise<number>((resolvePort, reject) => {
    let seen = '';
    child.stdout?.on('data', (chunk) => {
      output += chunk;
      seen += chunk;
      const match = /listening (\d+)/.exec(seen);
      if (match) resolvePort(Number(match[1]));
    });
    child.once('exit', (code) => reject(new Error(`the test broker ended (${code}) before listening:\n${output}`)));
    child.once('error', reject);
  });
  const secure = Boolean(options.tlsDir);
  const origin = `${secure ? 'https' : 'http'}://127.0.0.1:${port}`;
  return {
    port,
    origin,
    cliUrl: `${secure ? 'wss' : 'ws'}://127.0.0.1:${port}/v1/tunnel/cli`,
    log: () => output,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolveExit) => child.once('exit', resolveExit));
      child.stdin?.end();
      child.kill('SIGTERM');
      await exited;
    },
  };
}

/** Turns Remote Control on from the header menu, as a person does, and waits until the desktop is online at the broker. */
export async function allowRemoteControl(desktop: RunningApp): Promise<void> {
  const session = desktop.session;
  await session.click(await waitFor('the brand menu button', () => session.find('.brand-button')));
  const box = await waitFor('the Remote Control switch', () => session.find('[data-testid=remote-control-switch] input[type=checkbox]'));
  await session.click(box);
  await waitFor(
    'the badge saying Remote Control is enabled',
    async () => (await session.texts('[data-testid=remote-control-badge]')).includes('Remote Control Enabled'),
    30000,
  );
}

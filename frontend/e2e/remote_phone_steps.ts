// What the phone end-to-end test starts: the test broker (which also serves
// the built page and keeps the device registry); the phone is harness/chromium.
import { spawn, type ChildProcess } from 'node:child_process';
import { join, resolve } from 'node:path';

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

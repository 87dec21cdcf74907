// Starts the real application (build/quorvex) under WebKitWebDriver on a
// fresh data home, answers its folder dialog, and saves screenshots.
import { spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { newSession, waitFor, type WebDriverSession } from './webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../../..');

export const appBinary = process.env.QUORVEX_BINARY || join(repoRoot, 'build', 'quorvex');
export const artefactsDir = process.env.QUORVEX_E2E_ARTIFACTS || join(repoRoot, 'build', 'e2e-screenshots');
const driverBinary = process.env.QUORVEX_WEBDRIVER || 'WebKitWebDriver';

/** A fresh home for the app's folders; the same home can be started again. */
export interface DataHome {
  root: string;
  env: Record<string, string>;
  answersFile: string;
}

export function freshDataHome(): DataHome {
  const root = mkdtempSync(join(tmpdir(), 'quorvex-e2e-'));
  const answersFile = join(root, 'dialog-answers.txt');
  writeFileSync(answersFile, '');
  const env: Record<string, string> = {
    HOME: join(root, 'home'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_RUNTIME_DIR: join(root, 'runtime'),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return { root, env, answersFile };
}

/** A folder in the data home with the given files (relative path → text). */
export function makeFolder(home: DataHome, name: string, files: Record<string, string>): string {
  const folder = join(home.root, 'projects', name);
  for (const [relative, text] of Object.entries(files)) {
    const path = join(folder, relative);
    mkdirSync(resolve(path, '..'), { recursive: true });
    writeFileSync(path, text);
  }
  mkdirSync(folder, { recursive: true });
  return folder;
}

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => (typeof address === 'object' && address ? resolvePort(address.port) : reject(new Error('no port'))));
    });
  });
}

export interface RunningApp {
  session: WebDriverSession;
  home: DataHome;
  /** The folder dialog's next answer (an absolute path; "" cancels). */
  answerNextDialog(path: string): void;
  screenshot(name: string): Promise<string>;
  log(): string;
  stop(): Promise<void>;
}

export async function startApp(home: DataHome): Promise<RunningApp> {
  const port = await freePort();
  let output = '';
  const driver: ChildProcess = spawn(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...home.env, QUORVEX_AUTOMATION: '1', QUORVEX_AUTOMATION_DIALOG_ANSWERS: home.answersFile },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout?.on('data', (chunk) => (output += chunk));
  driver.stderr?.on('data', (chunk) => (output += chunk));
  const base = `http://127.0.0.1:${port}`;
  await waitFor('the WebDriver service', async () => (await fetch(`${base}/status`)).ok, 10000);
  const session = await newSession(base, { 'webkitgtk:browserOptions': { binary: appBinary, args: [] } });
  mkdirSync(artefactsDir, { recursive: true });
  return {
    session,
    home,
    answerNextDialog: (path) => appendFileSync(home.answersFile, `${path}\n`),
    async screenshot(name) {
      // What the page shows once it has drawn its latest changes.
      await session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)));');
      const file = join(artefactsDir, `${name}.png`);
      writeFileSync(file, await session.screenshot());
      return file;
    },
    log: () => output,
    async stop() {
      await session.delete();
      driver.kill('SIGTERM');
      await new Promise((resolveExit) => {
        if (driver.exitCode !== null) resolveExit(null);
        else driver.once('exit', () => resolveExit(null));
      });
    },
  };
}

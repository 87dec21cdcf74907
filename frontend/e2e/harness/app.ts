// Starts the real application (build/quorvex) under WebKitWebDriver on a
// fresh data home, answers its folder dialog, and saves screenshots.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

import { processesText, whileRunning } from './childWait';
import { portTaken, START_BOUND_MS } from './listeningPorts';
import { newSession, type WebDriverSession } from './webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../../..');

export const appBinary = process.env.QUORVEX_BINARY || join(repoRoot, 'build', 'quorvex');
/** The app's own executable beside it, which the launcher a person starts runs in its place. */
export const appProgram = join(dirname(appBinary), 'quorvex-app');
export const artefactsDir = process.env.QUORVEX_E2E_ARTIFACTS || join(repoRoot, 'build', 'e2e-screenshots');
const driverBinary = process.env.QUORVEX_WEBDRIVER || 'WebKitWebDriver';

/** A fresh home for the app's folders; the same home can be started again. */
export interface DataHome {
  root: string;
  env: Record<string, string>;
  answersFile: string;
}

/**
 * A fresh home. The window shows its chat only once a model provider is connected, so a home
 * starts with a stand-in OpenRouter key in the app's private key file (never sent anywhere unless
 * a test starts a turn); `{ modelProvider: false }` starts with none, as a person's first start.
 */
export function freshDataHome({ modelProvider = true }: { modelProvider?: boolean } = {}): DataHome {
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
  // The window asks for reduced motion, as GTK's own setting does for a person who turned animations
  // off: the page then stops its endless pulses (the live reply's dots, a running tool's pulse), which
  // WebKit composites on the CPU here for most of a core while they play. No test looks at them. The
  // caret of a focused text box stays lit instead of blinking, for the same reason: each blink is a
  // frame WebKit composites while a test waits with the composer focused. And the scroll bars stay
  // in place, as GTK's setting against overlay scroll bars has them: an overlay bar that appeared with
  // new content fades out two seconds later, and WebKit composites every frame of that fade on the
  // CPU, about three seconds of every core it has each time (a third of a tool card file's CPU).
  mkdirSync(join(env.XDG_CONFIG_HOME, 'gtk-3.0'), { mode: 0o700 });
  writeFileSync(join(env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=0\ngtk-cursor-blink=0\ngtk-overlay-scrolling=0\n');
  // Its peer server takes a port the system picks: the apps of tests running side by side (and a
  // person's own app) never contend for the standard range. The command line finds it through the
  // session file all the same.
  env.QUORVEX_PEER_PORTS = '0';
  if (modelProvider) {
    const keys = join(env.XDG_DATA_HOME, 'Quorvex', 'credentials');
    mkdirSync(keys, { recursive: true, mode: 0o700 });
    writeFileSync(join(keys, 'provider-keys.json'), `${JSON.stringify({ openrouter: 'sk-or-v1-e2e-stand-in' })}\n`, { mode: 0o600 });
  }
  return { root, env, answersFile };
}

/** The peer session the app on this data home published (its `peer-session.json`); null while there is none. */
export function peerSession(home: DataHome): { port: number; token: string; baseUrl: string } | null {
  try {
    const session = JSON.parse(readFileSync(join(home.env.XDG_CONFIG_HOME, 'Quorvex', 'peer-session.json'), 'utf8'));
    return typeof session?.port === 'number' && typeof session.token === 'string' ? session : null;
  } catch {
    return null;
  }
}

/** The folder the app opened last on this data home (the head of its recent workspaces); '' when none. */
export function lastWorkspace(home: DataHome): string {
  try {
    const list = JSON.parse(readFileSync(join(home.env.XDG_DATA_HOME, 'Quorvex', 'recent-workspaces.json'), 'utf8'));
    return Array.isArray(list) && typeof list[0]?.path === 'string' ? list[0].path : '';
  } catch {
    return '';
  }
}

/** Removes a data home and everything in it. */
export function removeDataHome(home: DataHome): void {
  rmSync(home.root, { recursive: true, force: true });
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

/** The processes below `pid` (children, grandchildren ...), read from /proc. */
export function descendants(pid: number): number[] {
  const parents = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(parent, [...(parents.get(parent) ?? []), Number(entry)]);
    } catch {
      // The process ended while we looked.
    }
  }
  const out: number[] = [];
  const walk = (id: number) => {
    for (const child of parents.get(id) ?? []) {
      out.push(child);
      walk(child);
    }
  };
  walk(pid);
  return out;
}

/**
 * Whether the process still runs (not gone, not a zombie); one that ends while we look is gone. A
 * zombie leader whose other threads still run is not gone: they hold its files (the instance lock)
 * until they end too.
 */
export function alive(pid: number): boolean {
  try {
    if (!readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ')) return true;
    return readdirSync(`/proc/${pid}/task`).some((task) => task !== String(pid));
  } catch {
    return false;
  }
}

/**
 * Waits until every process is gone; what is left after the grace is killed, and waited for too: a
 * killed app that has not yet ended still holds its data folder's instance lock, which the next
 * start on the same home would find taken.
 */
export async function reap(pids: number[], graceMs: number): Promise<void> {
  const settle = async (ms: number) => {
    const deadline = Date.now() + ms;
    while (pids.some(alive) && Date.now() < deadline) await new Promise((resolveWait) => setTimeout(resolveWait, 50));
  };
  await settle(graceMs);
  for (const pid of pids.filter(alive)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }
  // A killed process always ends; the bound only keeps a stuck kernel from hanging the suite.
  await settle(30000);
}

/**
 * A port on 127.0.0.1 that nothing listened on when it was probed: another program may take it before
 * the one it is meant for binds it, so the caller checks that its own program listens there (portTaken,
 * listeningPorts) and tries again with another when not. A server that can take port 0 is started so
 * instead, and one that must be refused is given refusedPort().
 */
export function probedPort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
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
  /** Presses keys on the window itself (its menu shortcuts), e.g. "ctrl+backslash", through the X server. */
  pressWindowKeys(keys: string): void;
  log(): string;
  /** The processes started below the driver: the app and its WebKit processes. */
  processes(): number[];
  stop(): Promise<void>;
}

/** Saves a PNG of what the page shows once it has drawn its latest changes, under the artefacts folder. */
export async function saveScreenshot(session: WebDriverSession, name: string): Promise<string> {
  await session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)));');
  const file = join(artefactsDir, `${name}.png`);
  writeFileSync(file, await session.screenshot());
  return file;
}

/** Presses keys on the app's window itself (its menu shortcuts), e.g. "ctrl+backslash", through the X server. */
export function pressWindowKeys(keys: string): void {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Quorvex'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('xdotool', ['windowfocus', '--sync', ids[0], 'key', '--clearmodifiers', keys]);
}

/** Starts the app (or, for a benchmark, another WebKitGTK program that heeds QUORVEX_AUTOMATION) under WebDriver. */
export async function startApp(home: DataHome, binary = appBinary, env: Record<string, string> = {}): Promise<RunningApp> {
  let output = '';
  // On port 0 the system gives the driver a port, which is read from the driver's own socket.
  const driver: ChildProcess = spawn(driverBinary, ['--port=0', '--host=127.0.0.1'], {
    env: { ...process.env, ...home.env, ...env, QUORVEX_AUTOMATION: '1', QUORVEX_AUTOMATION_DIALOG_ANSWERS: home.answersFile },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout?.on('data', (chunk) => (output += chunk));
  driver.stderr?.on('data', (chunk) => (output += chunk));
  let session: WebDriverSession;
  try {
    const base = `http://127.0.0.1:${await portTaken(driver, 'the WebDriver service')}`;
    await whileRunning(driver, 'the WebDriver service answering', async () => (await fetch(`${base}/status`)).ok, START_BOUND_MS);
    session = await newSession(base, { 'webkitgtk:browserOptions': { binary, args: [] } });
  } catch (error) {
    const started = driver.pid ? descendants(driver.pid) : [];
    // Read before they are ended: a start starved by a loaded machine shows as programs that run with little CPU.
    const states = processesText(driver.pid ? [driver.pid, ...started] : started);
    driver.kill('SIGTERM');
    await reap(started, 5000);
    throw new Error(`the app did not start under WebDriver: ${String(error)}\nthe driver and what it started:\n${states}\n${output}`);
  }
  mkdirSync(artefactsDir, { recursive: true });
  return {
    session,
    home,
    answerNextDialog: (path) => appendFileSync(home.answersFile, `${path}\n`),
    screenshot: (name) => saveScreenshot(session, name),
    pressWindowKeys,
    log: () => output,
    processes: () => (driver.pid ? descendants(driver.pid) : []),
    async stop() {
      // The app runs below the driver; the next start needs it gone (one instance per data home).
      const started = driver.pid ? descendants(driver.pid) : [];
      await session.delete();
      driver.kill('SIGTERM');
      await new Promise((resolveExit) => {
        if (driver.exitCode !== null) resolveExit(null);
        else driver.once('exit', () => resolveExit(null));
      });
      await reap(started, 10000);
    },
  };
}

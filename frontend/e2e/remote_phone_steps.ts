// What the phone end-to-end test starts: the test broker (which also serves
// the built page and keeps the device registry), and a phone-sized headless
// chromium under chromedriver.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { artefactsDir, freePort } from './harness/app';
import { newSession, waitFor, type WebDriverSession } from './harness/webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../..');

export const brokerBinary = process.env.QUORVEX_TEST_BROKER || join(repoRoot, 'build', 'quorvex-test-broker');
const chromedriverBinary = process.env.QUORVEX_CHROMEDRIVER || '/usr/bin/chromedriver';
const chromiumBinary = process.env.QUORVEX_CHROMIUM || '/usr/bin/chromium';
const PHONE_USER_AGENT =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1';

export interface RunningBroker {
  port: number;
  origin: string;
  cliUrl: string;
  log(): string;
  stop(): Promise<void>;
}

/** Starts build/quorvex-test-broker serving the built page; resolves once it prints its port. */
export async function startBroker(staticDir: string): Promise<RunningBroker> {
  let output = '';
  const child: ChildProcess = spawn(brokerBinary, ['--static', staticDir], { stdio: ['pipe', 'pipe', 'pipe'] });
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
  const origin = `http://127.0.0.1:${port}`;
  return {
    port,
    origin,
    cliUrl: `ws://127.0.0.1:${port}/v1/tunnel/cli`,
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

export interface Phone {
  session: WebDriverSession;
  screenshot(name: string): Promise<string>;
  /** The text of every element matching `css` that a person can see. */
  shownTexts(css: string): Promise<string[]>;
  /** Taps the first shown element matching `css` whose text contains `text`, once it is there. */
  tap(css: string, text: string, what: string, timeoutMs?: number): Promise<void>;
  stop(): Promise<void>;
}

/** A phone: headless chromium at 390 × 844 with a phone's user agent and touch. */
export async function startPhone(): Promise<Phone> {
  const port = await freePort();
  const profile = mkdtempSync(join(tmpdir(), 'quorvex-phone-'));
  let output = '';
  const driver = spawn(chromedriverBinary, [`--port=${port}`, '--allowed-ips=127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  driver.stdout?.on('data', (chunk) => (output += chunk));
  driver.stderr?.on('data', (chunk) => (output += chunk));
  const base = `http://127.0.0.1:${port}`;
  let session: WebDriverSession;
  try {
    await waitFor('chromedriver', async () => (await fetch(`${base}/status`)).ok, 15000);
    session = await newSession(base, {
      browserName: 'chrome',
      'goog:chromeOptions': {
        binary: chromiumBinary,
        args: ['--headless=new', '--window-size=390,844', '--no-sandbox', '--disable-gpu', '--no-first-run', `--user-data-dir=${profile}`],
        mobileEmulation: { deviceMetrics: { width: 390, height: 844, pixelRatio: 2, touch: true, mobile: true }, userAgent: PHONE_USER_AGENT },
      },
    });
  } catch (error) {
    driver.kill('SIGTERM');
    rmSync(profile, { recursive: true, force: true });
    throw new Error(`chromium did not start under chromedriver: ${String(error)}\n${output}`);
  }
  mkdirSync(artefactsDir, { recursive: true });
  const shownTexts = (css: string) =>
    session.execute<string[]>(
      `const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
       return Array.from(document.querySelectorAll(arguments[0])).filter(shown).map((e) => e.innerText.trim());`,
      css,
    );
  return {
    session,
    shownTexts,
    async screenshot(name) {
      await session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)));');
      const file = join(artefactsDir, `${name}.png`);
      writeFileSync(file, await session.screenshot());
      return file;
    },
    async tap(css, text, what, timeoutMs = 30000) {
      const element = await waitFor(
        what,
        () =>
          session.execute(
            `const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
             return Array.from(document.querySelectorAll(arguments[0])).find((e) => shown(e) && !e.disabled && e.innerText.includes(arguments[1])) ?? null;`,
            css,
            text,
          ),
        timeoutMs,
      );
      await session.click(element as never);
    },
    async stop() {
      await session.delete();
      const exited = new Promise((resolveExit) => (driver.exitCode !== null ? resolveExit(null) : driver.once('exit', resolveExit)));
      driver.kill('SIGTERM');
      await exited;
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

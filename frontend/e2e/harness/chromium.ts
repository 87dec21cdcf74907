// Headless chromium under chromedriver, as a desktop-sized window or as a
// phone, with the few steps the page tests take in it: what a person sees,
// clicking by text, and screenshots into the artefacts folder.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { artefactsDir } from './app';
import { whileRunning } from './childWait';
import { portTaken, START_BOUND_MS } from './listeningPorts';
import { newSession, waitFor, type WebDriverSession } from './webdriver';

const chromedriverBinary = process.env.QUORVEX_CHROMEDRIVER || '/usr/bin/chromedriver';
const chromiumBinary = process.env.QUORVEX_CHROMIUM || '/usr/bin/chromium';
export const PHONE_USER_AGENT =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1';

export interface Chromium {
  session: WebDriverSession;
  screenshot(name: string): Promise<string>;
  /** The text of every element matching `css` that a person can see. */
  shownTexts(css: string): Promise<string[]>;
  /** Clicks the first shown, enabled element matching `css` whose text, title or label contains `text`, once it is there. */
  clickText(css: string, text: string, what: string, timeoutMs?: number): Promise<void>;
  /** What the console reported as blocked by the page's content security policy since the last call. */
  policyViolations(): Promise<string[]>;
  stop(): Promise<void>;
}

export async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolveExit) => child.once('exit', resolveExit));
  child.kill('SIGTERM');
  await exited;
}

/** Headless chromium: a desktop-sized window, or a phone (390 × 844, touch, a phone's user agent). */
export async function startChromium(form: 'desktop' | 'phone'): Promise<Chromium> {
  const profile = mkdtempSync(join(tmpdir(), `quorvex-${form}-`));
  let output = '';
  // On port 0 the system gives the driver a port, which is read from the driver's own socket.
  const driver = spawn(chromedriverBinary, ['--port=0', '--allowed-ips=127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  driver.stdout?.on('data', (chunk) => (output += chunk));
  driver.stderr?.on('data', (chunk) => (output += chunk));
  const size = form === 'phone' ? '390,844' : '1440,900';
  // Reduced motion, as the app's windows in these tests ask for it: the page then plays none of its
  // endless pulses, which headless chromium would composite on the CPU while a test waits.
  const options: Record<string, unknown> = {
    binary: chromiumBinary,
    args: [
      '--headless=new',
      `--window-size=${size}`,
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--force-prefers-reduced-motion',
      `--user-data-dir=${profile}`,
    ],
  };
  if (form === 'phone') options.mobileEmulation = { deviceMetrics: { width: 390, height: 844, pixelRatio: 2, touch: true, mobile: true }, userAgent: PHONE_USER_AGENT };
  let session: WebDriverSession;
  try {
    const base = `http://127.0.0.1:${await portTaken(driver, 'chromedriver')}`;
    await whileRunning(driver, 'chromedriver answering', async () => (await fetch(`${base}/status`)).ok, START_BOUND_MS);
    session = await newSession(base, { browserName: 'chrome', 'goog:chromeOptions': options, 'goog:loggingPrefs': { browser: 'ALL' } });
  } catch (error) {
    await stopChild(driver);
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
    async clickText(css, text, what, timeoutMs = 30000) {
      const element = await waitFor(
        what,
        () =>
          session.execute(
            `const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
             return Array.from(document.querySelectorAll(arguments[0])).find((e) => shown(e) && !e.disabled && (e.innerText.includes(arguments[1]) || (e.getAttribute('title') ?? '').includes(arguments[1]) || (e.getAttribute('aria-label') ?? '').includes(arguments[1]))) ?? null;`,
            css,
            text,
          ),
        timeoutMs,
      );
      await session.click(element as never);
    },
    async policyViolations() {
      const entries = await session.browserLog();
      return entries.map((entry) => entry.message).filter((message) => /Content Security Policy/i.test(message));
    },
    async stop() {
      await session.delete();
      await stopChild(driver);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

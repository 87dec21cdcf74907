// What the browser edition's end-to-end test starts: the page server
// (scripts/serve-web) over the built front end, a local stand-in of the web
// service's GitHub routes, and headless chromium under chromedriver, as a
// desktop-sized window or as a phone.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { artefactsDir, freePort } from './harness/app';
import { newSession, waitFor, type WebDriverSession } from './harness/webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../..');
const chromedriverBinary = process.env.QUORVEX_CHROMEDRIVER || '/usr/bin/chromedriver';
const chromiumBinary = process.env.QUORVEX_CHROMIUM || '/usr/bin/chromium';
export const PHONE_USER_AGENT =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1';

export interface PageServer {
  origin: string;
  log(): string;
  stop(): Promise<void>;
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolveExit) => child.once('exit', resolveExit));
  child.kill('SIGTERM');
  await exited;
}

/** scripts/serve-web on a free port; resolves once it prints its address. */
export async function startPageServer(distDir: string, webService?: string): Promise<PageServer> {
  const args = [join(repoRoot, 'scripts', 'serve-web'), '--port', '0', '--dist', distDir];
  if (webService) args.push('--web-service', webService);
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stderr?.on('data', (chunk) => (output += chunk));
  const origin = await new Promise<string>((resolveOrigin, reject) => {
    child.stdout?.on('data', (chunk) => {
      output += chunk;
      const match = /serving (http:\/\/\S+)/.exec(output);
      if (match) resolveOrigin(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`serve-web ended (${code}) before serving:\n${output}`)));
    child.once('error', reject);
  });
  return { origin, log: () => output, stop: () => stopChild(child) };
}

export interface GitHubRequest {
  route: 'import' | 'publish';
  body: Record<string, any>;
}

export interface GitHubStandIn {
  address: string;
  requests: GitHubRequest[];
  stop(): Promise<void>;
}

function readJson(request: IncomingMessage): Promise<Record<string, any>> {
  return new Promise((resolveBody, reject) => {
    let data = '';
    request.setEncoding('utf8');
    request.on('data', (piece) => (data += piece));
    request.on('end', () => {
      try {
        resolveBody(data ? JSON.parse(data) : {});
      } catch (error) {
        reject(error);
      }
    });
    request.on('error', reject);
  });
}

/** The web service's two GitHub routes: import answers `files`, publish answers a commit; a missing token is refused as the service would. */
export async function startGitHubStandIn(files: { path: string; content: string }[]): Promise<GitHubStandIn> {
  const requests: GitHubRequest[] = [];
  const server: Server = createServer(async (request, response) => {
    const answer = (status: number, value: unknown) => {
      response.writeHead(status, { 'content-type': 'application/json' });
      response.end(JSON.stringify(value));
    };
    const route = request.url === '/api/browser/github/import' ? 'import' : request.url === '/api/browser/github/publish' ? 'publish' : null;
    if (request.method !== 'POST' || !route) return answer(404, { error: 'No such route.' });
    const body = await readJson(request).catch(() => null);
    if (!body) return answer(400, { error: 'The body is not JSON.' });
    requests.push({ route, body });
    if (!body.token) return answer(401, { error: 'A GitHub token is required.' });
    const repoUrl = String(body.repoUrl ?? '');
    if (route === 'import') {
      return answer(200, {
        files,
        source: { repoUrl, branch: body.branch || 'main' },
        saveTarget: { type: 'github-branch', repoUrl, baseBranch: 'main', branch: 'main', lastCommitSha: 'c0ffee1', branchUrl: `${repoUrl}/tree/main`, lastPushedAt: Date.now() },
      });
    }
    const branch = String(body.branch || 'quorvex-browser');
    return answer(200, { repoUrl, branch, commitSha: 'feedbee2', branchUrl: `${repoUrl}/tree/${branch}` });
  });
  await new Promise<void>((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    address: `http://127.0.0.1:${port}`,
    requests,
    stop: () =>
      new Promise((resolveClose) => {
        server.closeAllConnections?.();
        server.close(() => resolveClose());
      }),
  };
}

export interface Browser {
  session: WebDriverSession;
  screenshot(name: string): Promise<string>;
  /** The text of every element matching `css` that a person can see. */
  shownTexts(css: string): Promise<string[]>;
  /** Clicks the first shown, enabled element matching `css` whose text contains `text`, once it is there. */
  clickText(css: string, text: string, what: string, timeoutMs?: number): Promise<void>;
  stop(): Promise<void>;
}

/** Headless chromium: a desktop-sized window, or a phone (390 × 844, touch, a phone's user agent). */
export async function startBrowser(form: 'desktop' | 'phone'): Promise<Browser> {
  const port = await freePort();
  const profile = mkdtempSync(join(tmpdir(), 'quorvex-browser-'));
  let output = '';
  const driver = spawn(chromedriverBinary, [`--port=${port}`, '--allowed-ips=127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  driver.stdout?.on('data', (chunk) => (output += chunk));
  driver.stderr?.on('data', (chunk) => (output += chunk));
  const base = `http://127.0.0.1:${port}`;
  const size = form === 'phone' ? '390,844' : '1440,900';
  const options: Record<string, unknown> = {
    binary: chromiumBinary,
    args: ['--headless=new', `--window-size=${size}`, '--no-sandbox', '--disable-gpu', '--no-first-run', `--user-data-dir=${profile}`],
  };
  if (form === 'phone') options.mobileEmulation = { deviceMetrics: { width: 390, height: 844, pixelRatio: 2, touch: true, mobile: true }, userAgent: PHONE_USER_AGENT };
  let session: WebDriverSession;
  try {
    await waitFor('chromedriver', async () => (await fetch(`${base}/status`)).ok, 15000);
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
    async stop() {
      await session.delete();
      await stopChild(driver);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

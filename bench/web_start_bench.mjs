// The web edition's time to interactive in headless chromium against a bare
// Vite + React page (bench/web-start-reference), in interleaved pairs.
//
// Both pages are served by scripts/serve-web on 127.0.0.1 and opened in a
// fresh headless chromium with an empty profile, driven through the DevTools
// protocol over its pipe. Time to interactive is read as Lighthouse reads it:
// from the first contentful paint, the first stretch of 5 s with no long task
// (50 ms or more on the page's thread) and at most two requests in flight
// begins; the figure is the end of the last long task before that stretch
// (the first contentful paint when there is none), in ms from the navigation
// start. Beside it: the long tasks' total, the JavaScript heap in use and the
// bytes the page fetched, all at the end of the quiet stretch.
//
//   (cd frontend && npm run build)
//   node bench/web_start_bench.mjs [--pairs 9] [--url-path /] [--quiet-ms 5000] [--dist <folder>] [--before-dist <folder>] [--before-server <script>]
//
// With --before-dist, an earlier build of the page (another checkout's
// frontend/dist) is opened in the same rounds: before, app, reference;
// --before-server serves it with another checkout's scripts/serve-web.
//
// The reference page is built on first use (npm ci and vite build in its folder).
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, statSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { ROOT, commandLineOption, fixed, pageServer, spread } from './browser_page.mjs';

const PAIRS = Number(commandLineOption('--pairs', '9'));
const URL_PATH = commandLineOption('--url-path', '/');
const QUIET_MS = Number(commandLineOption('--quiet-ms', '5000'));
const BEFORE_DIST = commandLineOption('--before-dist', '');
const BEFORE_SERVER = commandLineOption('--before-server', '');
const LONG_TASK_MS = 50;
const RUN_LIMIT_MS = 90_000;

// --dist: the page from another folder (a copy of a build, kept while the checkout's own page is rebuilt).
const APP_DIST = commandLineOption('--dist', join(ROOT, 'frontend', 'dist'));
const REFERENCE = join(ROOT, 'bench', 'web-start-reference');
const REFERENCE_DIST = join(REFERENCE, 'dist');

function newestFile(folder) {
  let newest = 0;
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    newest = Math.max(newest, entry.isDirectory() ? newestFile(path) : statSync(path).mtimeMs);
  }
  return newest;
}

function buildReference() {
  const sources = Math.max(newestFile(join(REFERENCE, 'src')), statSync(join(REFERENCE, 'index.html')).mtimeMs, statSync(join(REFERENCE, 'vite.config.mjs')).mtimeMs);
  if (existsSync(join(REFERENCE_DIST, 'index.html')) && statSync(join(REFERENCE_DIST, 'index.html')).mtimeMs >= sources) return;
  if (!existsSync(join(REFERENCE, 'node_modules', '.bin', 'vite'))) execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: REFERENCE, stdio: 'inherit' });
  execFileSync(join(REFERENCE, 'node_modules', '.bin', 'vite'), ['build', '--logLevel', 'warn'], { cwd: REFERENCE, stdio: 'inherit' });
}

// ---- the DevTools protocol over chromium's pipe (fd 3 in, fd 4 out, messages end with NUL) ----

function startChromium(profile) {
  const child = spawn(
    '/usr/bin/chromium',
    [
      '--headless=new',
      '--remote-debugging-pipe',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-extensions',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--window-size=1280,800',
      `--user-data-dir=${profile}`,
      'about:blank',
    ],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] },
  );
  const input = child.stdio[3];
  const output = child.stdio[4];
  const pending = new Map();
  const listeners = new Set();
  let nextId = 1;
  let buffered = '';
  output.setEncoding('utf8');
  output.on('data', (chunk) => {
    buffered += chunk;
    for (let end = buffered.indexOf('\0'); end >= 0; end = buffered.indexOf('\0')) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const { done, fail, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) fail(new Error(`${method}: ${message.error.message}`));
        else done(message.result);
      } else if (message.method) {
        for (const listener of listeners) listener(message);
      }
    }
  });
  const exited = new Promise((done) => child.once('exit', done));
  return {
    send(method, params = {}, sessionId = undefined) {
      const id = nextId++;
      return new Promise((done, fail) => {
        pending.set(id, { done, fail, method });
        input.write(`${JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) })}\0`);
      });
    },
    listen(listener) {
      listeners.add(listener);
    },
    async close() {
      try {
        await Promise.race([this.send('Browser.close'), new Promise((wake) => setTimeout(wake, 3000))]);
      } catch {
        // already going
      }
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// Installed before the page's own scripts: the long tasks and the first contentful paint as they come.
const OBSERVER = String.raw`
(() => {
  const seen = { longTasks: [], fcp: null };
  Object.defineProperty(window, '__startBench', { value: seen });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) seen.longTasks.push({ start: entry.startTime, end: entry.startTime + entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'first-contentful-paint') seen.fcp = entry.startTime;
  }).observe({ type: 'paint', buffered: true });
})();
`;

const READ = `JSON.stringify({ now: performance.now(), timeOrigin: performance.timeOrigin, ...window.__startBench })`;

/** The first quiet stretch after the first contentful paint, if the page has been watched long enough to know it. */
function interactiveAt(fcp, longTasks, requests, now) {
  const inFlightAt = (time) => requests.filter((request) => request.start <= time && request.end > time).length;
  const candidates = [fcp, ...longTasks.map((task) => task.end), ...requests.map((request) => request.end)]
    .filter((time) => Number.isFinite(time) && time >= fcp)
    .sort((a, b) => a - b);
  for (const start of candidates) {
    const end = start + QUIET_MS;
    if (longTasks.some((task) => task.end > start && task.start < end)) continue;
    const moments = [start, ...requests.map((request) => request.start).filter((time) => time > start && time < end)];
    if (moments.some((time) => inFlightAt(time) > 2)) continue;
    if (end > now) return null;
    const before = longTasks.filter((task) => task.end <= start).map((task) => task.end);
    return { tti: Math.max(fcp, ...before), quietEnd: end };
  }
  return null;
}

async function measure(url) {
  const profile = mkdtempSync(join(tmpdir(), 'web-start-profile-'));
  const browser = startChromium(profile);
  try {
    let page = null;
    for (let attempt = 0; attempt < 100 && !page; attempt += 1) {
      const { targetInfos } = await browser.send('Target.getTargets');
      page = targetInfos.find((target) => target.type === 'page');
      if (!page) await new Promise((wake) => setTimeout(wake, 50));
    }
    if (!page) throw new Error('chromium opened no page');
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    const call = (method, params) => browser.send(method, params, sessionId);

    // Requests in monotonic seconds; chromium's wall time of a request's start maps them onto the page's clock.
    const requests = new Map();
    let monotonicToWallMs = null;
    let fetchedBytes = 0;
    browser.listen((message) => {
      if (message.sessionId !== sessionId) return;
      const params = message.params;
      if (message.method === 'Network.requestWillBeSent') {
        if (params.request.url.startsWith('data:')) return;
        monotonicToWallMs ??= params.wallTime * 1000 - params.timestamp * 1000;
        if (!requests.has(params.requestId)) requests.set(params.requestId, { url: params.request.url, sent: params.timestamp, done: Infinity, bytes: 0 });
      } else if (message.method === 'Network.loadingFinished' || message.method === 'Network.loadingFailed') {
        const request = requests.get(params.requestId);
        if (request) request.done = params.timestamp;
        if (request && message.method === 'Network.loadingFinished') request.bytes = params.encodedDataLength ?? 0;
        if (message.method === 'Network.loadingFinished') fetchedBytes += params.encodedDataLength ?? 0;
      }
    });
    await call('Page.enable');
    await call('Network.enable');
    await call('Network.setCacheDisabled', { cacheDisabled: true });
    await call('Performance.enable');
    await call('Page.addScriptToEvaluateOnNewDocument', { source: OBSERVER });
    await call('Page.navigate', { url });

    const began = Date.now();
    for (;;) {
      await new Promise((wake) => setTimeout(wake, 200));
      if (Date.now() - began > RUN_LIMIT_MS) throw new Error(`${url}: no quiet stretch within ${RUN_LIMIT_MS} ms`);
      const answer = await call('Runtime.evaluate', { expression: READ, returnByValue: true });
      if (answer.exceptionDetails || typeof answer.result.value !== 'string') continue;
      const seen = JSON.parse(answer.result.value);
      if (seen.fcp === null || monotonicToWallMs === null) continue;
      const onPageClock = (seconds) => (seconds === Infinity ? Infinity : seconds * 1000 + monotonicToWallMs - seen.timeOrigin);
      const spans = [...requests.values()].map((request) => ({ start: onPageClock(request.sent), end: onPageClock(request.done) }));
      const found = interactiveAt(seen.fcp, seen.longTasks, spans, seen.now);
      if (!found) continue;
      const { metrics } = await call('Performance.getMetrics');
      const metric = (name) => metrics.find((entry) => entry.name === name)?.value ?? 0;
      const longTasks = seen.longTasks.filter((task) => task.end <= found.tti);
      if (process.env.WEB_START_BENCH_LIST) {
        for (const request of requests.values()) console.log(`  ${fixed(onPageClock(request.sent))}..${fixed(onPageClock(request.done))} ms ${fixed(request.bytes / 1024)} KiB ${request.url}`);
        for (const task of seen.longTasks) console.log(`  long task ${fixed(task.start)}..${fixed(task.end)} ms`);
      }
      return {
        tti: found.tti,
        fcp: seen.fcp,
        longTasks: longTasks.length,
        longestTask: Math.max(0, ...longTasks.map((task) => task.end - task.start)),
        longTaskMs: longTasks.reduce((sum, task) => sum + task.end - task.start, 0),
        heapMiB: metric('JSHeapUsedSize') / 1048576,
        requests: requests.size,
        fetchedKiB: fetchedBytes / 1024,
      };
    }
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function main() {
  if (BEFORE_DIST && !existsSync(join(BEFORE_DIST, 'index.html'))) throw new Error(`no page in ${BEFORE_DIST}`);
  if (!existsSync(join(APP_DIST, 'index.html'))) throw new Error('build the front end first: (cd frontend && npm run build)');
  buildReference();
  const app = await pageServer(APP_DIST);
  const reference = await pageServer(REFERENCE_DIST);
  if (BEFORE_SERVER && !existsSync(BEFORE_SERVER)) throw new Error(`no page server at ${BEFORE_SERVER}`);
  const earlier = BEFORE_DIST ? await pageServer(BEFORE_DIST, BEFORE_SERVER || undefined) : null;
  const loadBefore = loadavg();
  const rows = [];
  const described = (run) =>
    `${fixed(run.tti)} ms (fcp ${fixed(run.fcp)}, ${run.longTasks} long tasks, ${fixed(run.longTaskMs)} ms, longest ${fixed(run.longestTask)}, heap ${fixed(run.heapMiB)} MiB, ${run.requests} requests ${fixed(run.fetchedKiB)} KiB)`;
  try {
    // One round first, not counted: the page files and chromium itself into the page cache.
    for (let pair = 0; pair <= PAIRS; pair += 1) {
      const before = earlier ? await measure(`${earlier.url}${URL_PATH}`) : null;
      const ours = await measure(`${app.url}${URL_PATH}`);
      const bare = await measure(`${reference.url}/`);
      if (pair === 0) continue;
      rows.push({ before, ours, bare, ratio: ours.tti / bare.tti, beforeRatio: before ? before.tti / bare.tti : null });
      console.log(
        `pair ${pair}: ${before ? `before ${described(before)} | ` : ''}app ${described(ours)}` +
          ` | reference ${fixed(bare.tti)} ms (fcp ${fixed(bare.fcp)}, heap ${fixed(bare.heapMiB)} MiB, ${bare.requests} requests ${fixed(bare.fetchedKiB)} KiB) | ratio ${fixed(ours.tti / bare.tti, 2)}`,
      );
    }
  } finally {
    app.stop();
    reference.stop();
    earlier?.stop();
  }
  const loadAfter = loadavg();
  const line = (label, values, digits = 1) => {
    const { min, median, max } = spread(values);
    console.log(`${label.padEnd(44)} ${fixed(min, digits)} / ${fixed(median, digits)} / ${fixed(max, digits)}`);
  };
  console.log(`\n${rows.length} pairs, min / median / max; load average ${loadBefore.map((v) => fixed(v, 1)).join(' ')} before, ${loadAfter.map((v) => fixed(v, 1)).join(' ')} after`);
  line('app: time to interactive, ms', rows.map((row) => row.ours.tti));
  line('reference: time to interactive, ms', rows.map((row) => row.bare.tti));
  line('ratio app / reference', rows.map((row) => row.ratio), 2);
  line('app: first contentful paint, ms', rows.map((row) => row.ours.fcp));
  line('reference: first contentful paint, ms', rows.map((row) => row.bare.fcp));
  line('app: long tasks before interactive, ms', rows.map((row) => row.ours.longTaskMs));
  line('app: JavaScript heap in use, MiB', rows.map((row) => row.ours.heapMiB));
  line('reference: JavaScript heap in use, MiB', rows.map((row) => row.bare.heapMiB));
  if (BEFORE_DIST) {
    line('before: time to interactive, ms', rows.map((row) => row.before.tti));
    line('ratio before / reference', rows.map((row) => row.beforeRatio), 2);
    line('before: long tasks before interactive, ms', rows.map((row) => row.before.longTaskMs));
    line('before: JavaScript heap in use, MiB', rows.map((row) => row.before.heapMiB));
  }
  const out = join(ROOT, 'build');
  if (existsSync(out)) {
    mkdirSync(join(out, 'bench'), { recursive: true });
    writeFileSync(join(out, 'bench', 'web-start.json'), JSON.stringify({ loadBefore, loadAfter, rows }, null, 2));
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

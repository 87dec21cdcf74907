// Where the web edition's first contentful paint waits, from a trace of each start: the page, an
// earlier build of it (--before-dist) and the bare Vite + React page (bench/web-start-reference, built
// by web_start_bench.mjs), each opened in a fresh headless chromium as web_start_bench.mjs opens them,
// in interleaved rounds. Per start, in ms from the navigation start unless named a duration:
//
//   fcp          the first contentful paint
//   parsed       the first script's streamed parse done (V8's background thread)
//   evaluate     the first script's modules' top level, a duration
//   render at    the first script's longest call before the paint (the first render's task) begins
//   render       its duration
//   style+layout the document's style and layout after that task, before the paint, a duration
//   compiles     the functions V8 compiled on the page's thread between the top level and the paint
//
//   (cd frontend && npm run build)
//   node bench/web_start_phases.mjs [--rounds 8] [--before-dist <other checkout>/frontend/dist]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { ROOT, commandLineOption, fixed, pageServer, spread } from './browser_page.mjs';

const ROUNDS = Number(commandLineOption('--rounds', '8'));
const BEFORE_DIST = commandLineOption('--before-dist', '');
const START_LIMIT_MS = 30_000;
const CATEGORIES = 'devtools.timeline,v8,loading,toplevel,blink.user_timing,disabled-by-default-v8.compile';

function chromium(profile) {
  const child = spawn(
    '/usr/bin/chromium',
    ['--headless=new', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--window-size=1280,800', `--user-data-dir=${profile}`, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] },
  );
  const pending = new Map();
  const events = [];
  let traced = () => {};
  let nextId = 1;
  let buffered = '';
  child.stdio[4].setEncoding('utf8');
  child.stdio[4].on('data', (chunk) => {
    buffered += chunk;
    for (let end = buffered.indexOf('\0'); end >= 0; end = buffered.indexOf('\0')) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        pending.get(message.id)(message.result);
        pending.delete(message.id);
      } else if (message.method === 'Tracing.dataCollected') events.push(...message.params.value);
      else if (message.method === 'Tracing.tracingComplete') traced();
    }
  });
  const exited = new Promise((done) => child.once('exit', done));
  return {
    events,
    traceDone: new Promise((done) => (traced = done)),
    send: (method, params = {}, sessionId = undefined) =>
      new Promise((done) => {
        const id = nextId++;
        pending.set(id, done);
        child.stdio[3].write(`${JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) })}\0`);
      }),
    async close() {
      await Promise.race([this.send('Browser.close'), new Promise((wake) => setTimeout(wake, 3000))]);
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

/** One start's phases, read from its trace. */
function phases(events) {
  const nav = events.find((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame && e.args?.data?.documentLoaderURL?.startsWith('http'));
  const fcp = nav && events.find((e) => e.name === 'firstContentfulPaint' && e.pid === nav.pid);
  if (!fcp) throw new Error('no first contentful paint in the trace');
  const at = (e) => (e.ts - nav.ts) / 1000;
  const main = events.filter((e) => e.pid === nav.pid && e.tid === nav.tid && e.ph === 'X' && e.ts >= nav.ts && e.ts <= fcp.ts);
  const streamed = events.filter((e) => e.pid === nav.pid && e.name === 'BackgroundJSStreamManager::OnFinishStreaming').sort((a, b) => a.ts - b.ts)[0];
  const evaluate = main.find((e) => e.name === 'v8.evaluateModule');
  const render = main.filter((e) => e.name === 'FunctionCall' && /\/assets\//.test(e.args?.data?.url ?? '')).sort((a, b) => b.dur - a.dur)[0];
  const after = render ? render.ts + render.dur : (evaluate?.ts ?? nav.ts);
  return {
    fcp: at(fcp),
    parsed: streamed ? at(streamed) : NaN,
    evaluate: evaluate ? evaluate.dur / 1000 : 0,
    renderAt: render ? at(render) : NaN,
    render: render ? render.dur / 1000 : 0,
    styleLayout: main.filter((e) => (e.name === 'Layout' || e.name === 'UpdateLayoutTree') && e.ts >= after).reduce((sum, e) => sum + e.dur, 0) / 1000,
    compiles: main.filter((e) => e.name === 'V8.CompileLazy' || e.name === 'v8.compile' || e.name === 'V8.CompileCode').filter((e) => e.ts >= (evaluate?.ts ?? nav.ts)).length,
  };
}

async function start(url) {
  const profile = mkdtempSync(join(tmpdir(), 'web-start-phases-'));
  const browser = chromium(profile);
  try {
    let page = null;
    for (let attempt = 0; attempt < 100 && !page; attempt += 1) {
      const answer = await browser.send('Target.getTargets');
      page = answer?.targetInfos?.find((target) => target.type === 'page');
      if (!page) await new Promise((wake) => setTimeout(wake, 50));
    }
    if (!page) throw new Error('chromium opened no page');
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    await browser.send('Page.enable', {}, sessionId);
    await browser.send('Network.enable', {}, sessionId);
    await browser.send('Network.setCacheDisabled', { cacheDisabled: true }, sessionId);
    await browser.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
    await browser.send('Page.navigate', { url }, sessionId);
    for (const began = Date.now(); ; ) {
      await new Promise((wake) => setTimeout(wake, 250));
      const answer = await browser.send('Runtime.evaluate', { expression: "performance.getEntriesByName('first-contentful-paint').length", returnByValue: true }, sessionId);
      if (answer?.result?.value > 0) break;
      if (Date.now() - began > START_LIMIT_MS) throw new Error(`${url}: no first contentful paint within ${START_LIMIT_MS} ms`);
    }
    await browser.send('Tracing.end');
    await browser.traceDone;
    return phases(browser.events);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 3 });
  }
}

async function main() {
  const pages = [['this page', join(ROOT, 'frontend', 'dist')], ['reference', join(ROOT, 'bench', 'web-start-reference', 'dist')]];
  if (BEFORE_DIST) pages.unshift(['before', BEFORE_DIST]);
  for (const [name, dist] of pages) if (!existsSync(join(dist, 'index.html'))) throw new Error(`no ${name} page in ${dist}`);
  const servers = await Promise.all(pages.map(([, dist]) => pageServer(dist)));
  const rows = pages.map(() => []);
  const loadBefore = loadavg();
  try {
    // One round first, not counted: the page files and chromium itself into the page cache.
    for (let round = 0; round <= ROUNDS; round += 1)
      for (const [index, server] of servers.entries()) {
        const found = await start(`${server.url}/`);
        if (round > 0) rows[index].push(found);
      }
  } finally {
    for (const server of servers) server.stop();
  }
  const loadAfter = loadavg();
  console.log(`${ROUNDS} rounds, medians (min – max); load average ${fixed(loadBefore[0], 1)} before, ${fixed(loadAfter[0], 1)} after`);
  const keys = [['fcp', 'fcp'], ['parsed', 'parsed'], ['evaluate', 'evaluate'], ['renderAt', 'render at'], ['render', 'render'], ['styleLayout', 'style+layout'], ['compiles', 'compiles']];
  console.log(['page'.padEnd(10), ...keys.map(([, label]) => label.padStart(20))].join(''));
  for (const [index, [name]] of pages.entries())
    console.log(
      [name.padEnd(10), ...keys.map(([key]) => {
        const { min, median, max } = spread(rows[index].map((row) => row[key]));
        return `${fixed(median)} (${fixed(min, 0)}–${fixed(max, 0)})`.padStart(20);
      })].join(''),
    );
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

#!/usr/bin/env node
// The symbol index's parser worker in a real browser: Debian's chromium,
// headless, driven through chromedriver, opens the built page (frontend/dist)
// and has the built worker parse 1,000 generated source files in six
// languages. It reports files per second and the page's frame gaps
// (requestAnimationFrame intervals, max and p99) while the worker parses,
// against the same page idle.
//
//   node bench/symbol_index_bench.mjs [--runs N] [--files N] [--dist DIR]
//
// Build the front end first (cd frontend && npm run build). The page is served
// by scripts/serve-web when the checkout has it, else by a small static server
// in this script.
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir, totalmem } from 'node:os';
import { join, resolve } from 'node:path';

import { commandLineOption, fixed, newSession, PAGE_HELPERS, pageServer, ROOT, spread, startChromedriver } from './browser_page.mjs';

function options() {
  return {
    runs: Number(commandLineOption('--runs', '3')),
    files: Number(commandLineOption('--files', '1000')),
    dist: resolve(commandLineOption('--dist', join(ROOT, 'frontend', 'dist'))),
    idleMs: Number(commandLineOption('--idle-ms', '3000')),
  };
}

// ---- the page's side: generated files, the worker, the frame sampler ----

const PAGE_BENCH = PAGE_HELPERS + String.raw`
const [workerUrl, fileCount, idleMs, done] = arguments;

(async () => {
  const files = sourceFiles(fileCount);
  const bytes = files.reduce((sum, file) => sum + file.code.length, 0);
  const worker = new Worker(workerUrl, { type: 'module' });
  const pending = new Map();
  let nextId = 0;
  // Main-thread time spent taking answers in (reading event.data deserialises the message).
  let answerMs = 0;
  worker.onmessage = (event) => {
    const began = performance.now();
    const answer = event.data;
    const settle = pending.get(answer.id);
    pending.delete(answer.id);
    settle(answer);
    answerMs += performance.now() - began;
  };
  worker.onerror = (event) => done({ error: 'worker error: ' + event.message });
  const parse = (file) => new Promise((settle) => { const id = nextId++; pending.set(id, settle); worker.postMessage({ id, type: 'parse', ...file }); });

  // Start the runtime and load every grammar before the timed part.
  const warm = performance.now();
  for (const key of ['ts', 'js', 'py', 'rs', 'go', 'rb']) {
    const answer = await parse({ filePath: 'warm.' + key, code: '' });
    if (answer.error) return done({ error: answer.error });
  }
  const warmUpMs = performance.now() - warm;

  let stop = sampleFrames();
  await new Promise((wake) => setTimeout(wake, idleMs));
  const idle = gapStats(stop());

  stop = sampleFrames();
  await new Promise((wake) => requestAnimationFrame(() => requestAnimationFrame(wake)));
  // The files go out 25 to a task, as a caller that yields in a long walk sends them.
  const started = performance.now();
  const parses = [];
  let longestPostMs = 0;
  let postMs = 0;
  answerMs = 0;
  for (let i = 0; i < files.length; i += 25) {
    const slice = performance.now();
    for (const file of files.slice(i, i + 25)) parses.push(parse(file));
    longestPostMs = Math.max(longestPostMs, performance.now() - slice);
    postMs += performance.now() - slice;
    await new Promise((wake) => setTimeout(wake, 0));
  }
  const answers = await Promise.all(parses);
  const parseMs = performance.now() - started;
  const indexing = gapStats(stop());
  worker.terminate();

  const failed = answers.filter((answer) => answer.error);
  if (failed.length > 0) return done({ error: failed.length + ' files failed: ' + failed[0].error });
  const chunks = answers.reduce((sum, answer) => sum + answer.chunks.length, 0);
  done({ files: files.length, bytes, chunks, warmUpMs, parseMs, longestPostMs, postMs, answerMs, filesPerSecond: (files.length * 1000) / parseMs, idle, indexing });
})().catch((error) => done({ error: String(error && error.stack || error) }));
`;

// ---- the runs ----


async function main() {
  const { runs, files, dist, idleMs } = options();
  const webFolder = join(dist, 'web');
  const worker = existsSync(webFolder) ? readdirSync(webFolder).find((name) => /^astWorker-.*\.js$/.test(name)) : undefined;
  if (!worker) throw new Error(`no built parser worker under ${webFolder}: run "npm run build" in frontend first`);

  const server = await pageServer(dist);
  const driver = await startChromedriver();
  const results = [];
  const loadBefore = loadavg();
  try {
    for (let run = 1; run <= runs; run += 1) {
      const profile = mkdtempSync(join(tmpdir(), 'symbol-bench-'));
      const session = await newSession(driver.base, profile);
      try {
        await session.open(`${server.url}/`);
        const result = await session.run(PAGE_BENCH, `/web/${worker}`, files, idleMs);
        if (result.error) throw new Error(result.error);
        results.push(result);
        console.log(
          `run ${run}: ${result.files} files (${fixed(result.bytes / 1024 / 1024, 2)} MB, ${result.chunks} chunks) in ${fixed(result.parseMs, 0)} ms: ` +
            `${fixed(result.filesPerSecond, 0)} files/s; warm-up ${fixed(result.warmUpMs, 0)} ms; ` +
            `frame gaps idle max ${fixed(result.idle.max)} p99 ${fixed(result.idle.p99)} ms, indexing max ${fixed(result.indexing.max)} p99 ${fixed(result.indexing.p99)} ms ` +
            `(longest ending ${fixed(result.indexing.maxEndedAt, 0)} ms in; longest posting task ${fixed(result.longestPostMs)} ms; main thread posting ${fixed(result.postMs, 0)} ms, taking answers ${fixed(result.answerMs, 0)} ms)`,
        );
      } finally {
        await session.close();
        rmSync(profile, { recursive: true, force: true });
      }
    }
  } finally {
    driver.stop();
    server.stop();
  }

  const line = (label, values, unit) => {
    const { min, median, max } = spread(values);
    console.log(`${label}: min ${fixed(min)} / median ${fixed(median)} / max ${fixed(max)} ${unit}`);
  };
  console.log(`\n${runs} runs; ${cpus().length} CPUs (${cpus()[0]?.model ?? 'unknown'}), ${fixed(totalmem() / 2 ** 30, 0)} GB; load average before ${loadBefore.map((v) => fixed(v, 2)).join(' ')}, after ${loadavg().map((v) => fixed(v, 2)).join(' ')}`);
  line('files per second', results.map((r) => r.filesPerSecond), '');
  line('idle frame gap max', results.map((r) => r.idle.max), 'ms');
  line('idle frame gap p99', results.map((r) => r.idle.p99), 'ms');
  line('indexing frame gap max', results.map((r) => r.indexing.max), 'ms');
  line('indexing frame gap p99', results.map((r) => r.indexing.p99), 'ms');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

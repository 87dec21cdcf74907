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
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { cpus, loadavg, tmpdir, totalmem } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');

function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  return {
    runs: Number(value('--runs', '3')),
    files: Number(value('--files', '1000')),
    dist: resolve(value('--dist', join(ROOT, 'frontend', 'dist'))),
    idleMs: Number(value('--idle-ms', '3000')),
  };
}

// ---- serving the built page ----

const MIME = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.png': 'image/png', '.ico': 'image/x-icon', '.webmanifest': 'application/manifest+json' };

function freePort() {
  return new Promise((done, fail) => {
    const server = createNetServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

function staticServer(dist) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = normalize(join(dist, path));
    if (file !== dist && !file.startsWith(dist + sep)) {
      response.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || path.endsWith('/')) file = join(dist, 'index.html');
    response.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done({ url: `http://127.0.0.1:${server.address().port}`, stop: () => server.close() })));
}

/** scripts/serve-web, when this checkout has it; it prints "serving <address>" once it listens. */
function pageServer(dist) {
  const script = join(ROOT, 'scripts', 'serve-web');
  if (!existsSync(script)) return staticServer(dist);
  return new Promise((done, fail) => {
    const child = spawn(process.execPath, [script, '--port', '0', '--dist', dist], { stdio: ['ignore', 'pipe', 'inherit'] });
    let seen = '';
    child.stdout.on('data', (data) => {
      seen += data;
      const match = /serving (http:\/\/\S+)/.exec(seen);
      if (match) done({ url: match[1].replace(/\/$/, ''), stop: () => child.kill() });
    });
    child.once('exit', (code) => fail(new Error(`serve-web exited with ${code}`)));
  });
}

// ---- WebDriver ----

async function driverCall(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

async function startChromedriver() {
  const port = await freePort();
  const child = spawn('/usr/bin/chromedriver', [`--port=${port}`], { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      if ((await driverCall(base, 'GET', '/status')).ready) return { base, stop: () => child.kill() };
    } catch {
      // not listening yet
    }
    await new Promise((wake) => setTimeout(wake, 100));
  }
  child.kill();
  throw new Error('chromedriver did not start');
}

async function newSession(base, profile) {
  const value = await driverCall(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        browserName: 'chrome',
        timeouts: { script: 600000 },
        'goog:chromeOptions': {
          binary: '/usr/bin/chromium',
          args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1280,800', `--user-data-dir=${profile}`],
        },
      },
    },
  });
  const session = `${base}/session/${value.sessionId}`;
  return {
    open: (url) => driverCall(session, 'POST', '/url', { url }),
    run: (script, ...args) => driverCall(session, 'POST', '/execute/async', { script, args }),
    close: () => driverCall(session, 'DELETE', '').catch(() => undefined),
  };
}

// ---- the page's side: generated files, the worker, the frame sampler ----

const PAGE_BENCH = String.raw`
const [workerUrl, fileCount, idleMs, done] = arguments;

function sourceFiles(count) {
  let seed = 7;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const word = () => ['load', 'save', 'parse', 'render', 'index', 'walk', 'merge', 'split'][random(8)] + random(1000);
  const languages = {
    ts: () => {
      const lines = ["import { readFile } from 'node:fs/promises';", "import type { Config } from './config';", ''];
      for (let i = 0; i < 12; i += 1) {
        lines.push('export class ' + word().replace(/^./, (c) => c.toUpperCase()) + ' {', '  private count = 0;');
        for (let m = 0; m < 4; m += 1) lines.push('  ' + word() + '(value: number): number {', '    const doubled = value * 2; // é 😀', '    return doubled + this.count;', '  }');
        lines.push('}', '', 'export const ' + word() + ' = (input: string) => input.trim();', 'function ' + word() + '(a: number, b: number) { return a + b; }', '');
      }
      return lines.join('\n');
    },
    js: () => {
      const lines = ["const path = require('path');", "import React, { useState } from 'react';", ''];
      for (let i = 0; i < 20; i += 1) lines.push('function ' + word() + '(props) {', '  const [v, setV] = useState(0);', '  return v + props.n;', '}', 'let ' + word() + ' = ' + i + ';', 'module.exports.' + word() + ' = ' + i + ';', '');
      return lines.join('\n');
    },
    py: () => {
      const lines = ['import os', 'from typing import List', ''];
      for (let i = 0; i < 12; i += 1) {
        lines.push('class ' + word().replace(/^./, (c) => c.toUpperCase()) + ':');
        for (let m = 0; m < 4; m += 1) lines.push('    def ' + word() + '(self, value):', '        total = value * 2', '        return total', '');
        lines.push('def ' + word() + '(a, b):', '    return a + b', '', 'LIMIT_' + i + ' = ' + i, '');
      }
      return lines.join('\n');
    },
    rs: () => {
      const lines = ['use std::collections::HashMap;', 'use std::fmt;', ''];
      for (let i = 0; i < 12; i += 1) {
        const name = word().replace(/^./, (c) => c.toUpperCase());
        lines.push('pub struct ' + name + ' { count: u32 }', '', 'impl ' + name + ' {');
        for (let m = 0; m < 4; m += 1) lines.push('    pub fn ' + word() + '(&self, value: u32) -> u32 {', '        value * 2 + self.count', '    }');
        lines.push('}', '', 'pub fn ' + word() + '(a: u32, b: u32) -> u32 { a + b }', '');
      }
      return lines.join('\n');
    },
    go: () => {
      const lines = ['package main', '', 'import (', '\t"fmt"', '\t"strings"', ')', ''];
      for (let i = 0; i < 20; i += 1) lines.push('var ' + word() + ' = ' + i, '', 'func ' + word() + '(a int, b int) int {', '\tfmt.Println(strings.Repeat("x", a))', '\treturn a + b', '}', '');
      return lines.join('\n');
    },
    rb: () => {
      const lines = ["require 'json'", ''];
      for (let i = 0; i < 12; i += 1) {
        lines.push('class ' + word().replace(/^./, (c) => c.toUpperCase()));
        for (let m = 0; m < 4; m += 1) lines.push('  def ' + word() + '(value)', '    value * 2', '  end');
        lines.push('end', '', word() + ' = ' + i, '');
      }
      return lines.join('\n');
    },
  };
  const keys = Object.keys(languages);
  return Array.from({ length: count }, (_, i) => ({ filePath: 'src/m' + i + '/file' + i + '.' + keys[i % keys.length], code: languages[keys[i % keys.length]]() }));
}

/** Frame intervals from requestAnimationFrame until stop() is called. */
function sampleFrames() {
  const gaps = [];
  const begun = performance.now();
  let last = begun;
  let running = true;
  // The time the callback runs, not the frame's own time stamp: a blocked thread shows as a late callback.
  const tick = () => {
    const now = performance.now();
    gaps.push({ gap: now - last, at: now - begun });
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => { running = false; return gaps.slice(1); };
}

function gapStats(frames) {
  const sorted = frames.map((frame) => frame.gap).sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const worst = frames.reduce((a, b) => (b.gap > a.gap ? b : a), frames[0]);
  return { frames: sorted.length, max: sorted[sorted.length - 1], p99: at(0.99), median: at(0.5), maxEndedAt: worst.at };
}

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

const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
const fixed = (value, digits = 1) => value.toFixed(digits);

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

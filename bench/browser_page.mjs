// What the browser benchmarks share: serving the built page, Debian's
// chromedriver and headless chromium, and the page-side helpers (generated
// source files in six languages, a requestAnimationFrame sampler and its
// figures) as script text for the page.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// ---- serving the built page ----

const MIME = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.png': 'image/png', '.ico': 'image/x-icon', '.webmanifest': 'application/manifest+json' };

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

/** The value after `name` on the command line, else `fallback`. */
export function commandLineOption(name, fallback) {
  const args = process.argv.slice(2);
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

/** scripts/serve-web (this checkout's, or `script`), when there is one; it prints "serving <address>" once it listens. */
export function pageServer(dist, script = join(ROOT, 'scripts', 'serve-web')) {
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

// On port 0 the system gives chromedriver a port, which it names as it starts ("… started successfully on
// port N."): no port probed and let go, which another program could take meanwhile.
export async function startChromedriver() {
  const child = spawn('/usr/bin/chromedriver', ['--port=0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let said = '';
  const port = await new Promise((done) => {
    const give = () => done(Number(/started successfully on port (\d+)/.exec(said)?.[1] ?? 0));
    child.stdout.on('data', (chunk) => {
      said += chunk;
      if (/started successfully on port \d+/.test(said)) give();
    });
    child.once('exit', give);
  });
  child.stdout.resume();
  if (!port) {
    child.kill();
    throw new Error(`chromedriver did not start: ${said}`);
  }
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

export async function newSession(base, profile) {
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

/** Page-side functions, to put at the start of a script run in the page: sourceFiles(count), sampleFrames(), gapStats(frames). */
export const PAGE_HELPERS = String.raw`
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
`;

export const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
export const fixed = (value, digits = 1) => value.toFixed(digits);

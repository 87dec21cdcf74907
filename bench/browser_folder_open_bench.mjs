#!/usr/bin/env node
// The page's responsiveness while the browser edition opens a real folder:
// the built page (frontend/dist) in Debian's headless chromium, driven
// through chromedriver. The folder (by default this checkout's frontend/src)
// is written into the page's private file system, which stands in for the
// folder picker; then "Open Folder" is pressed as a person would. Frame gaps
// (requestAnimationFrame intervals, max and p99) are reported for the idle
// page and for the open: copying the folder into the working copy, the local
// snapshot, the tree, and one second after the tree shows. (The symbol index
// parses only files saved afterwards, so the open hands the worker nothing.)
//
//   node bench/browser_folder_open_bench.mjs [--runs N] [--folder DIR] [--dist DIR]
//
// Build the front end first (cd frontend && npm run build).
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { cpus, loadavg, tmpdir, totalmem } from 'node:os';
import { join, relative, resolve } from 'node:path';

import { commandLineOption, fixed, newSession, PAGE_HELPERS, pageServer, ROOT, spread, startChromedriver } from './browser_page.mjs';

function options() {
  return {
    runs: Number(commandLineOption('--runs', '3')),
    folder: resolve(commandLineOption('--folder', join(ROOT, 'frontend', 'src'))),
    dist: resolve(commandLineOption('--dist', join(ROOT, 'frontend', 'dist'))),
    idleMs: Number(commandLineOption('--idle-ms', '3000')),
  };
}

/** The folder's text files, path relative to it → text (node_modules and dot folders left out). */
function folderFiles(root) {
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      if (name.startsWith('.') || name === 'node_modules') continue;
      const path = join(dir, name);
      const stat = statSync(path);
      if (stat.isDirectory()) walk(path);
      else if (stat.size < 512 * 1024) files.push({ path: relative(root, path), text: readFileSync(path, 'utf8') });
    }
  };
  walk(root);
  return files;
}

const PAGE_BENCH = PAGE_HELPERS + String.raw`
const [folderName, files, idleMs, done] = arguments;

const button = (text) => Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === text && !b.disabled);
const until = async (what, test, timeoutMs) => {
  const deadline = performance.now() + timeoutMs;
  while (!test()) {
    if (performance.now() > deadline) throw new Error('timed out waiting for ' + what);
    await new Promise((wake) => setTimeout(wake, 50));
  }
};

(async () => {
  const storage = await navigator.storage.getDirectory();
  for await (const [name] of storage.entries()) await storage.removeEntry(name, { recursive: true });
  const folder = await storage.getDirectoryHandle(folderName, { create: true });
  for (const file of files) {
    const parts = file.path.split('/');
    let dir = folder;
    for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
    const writable = await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable();
    await writable.write(file.text);
    await writable.close();
  }
  window.showDirectoryPicker = async () => folder;

  await until('the Open Folder button', () => button('Open Folder'), 30000);
  let stop = sampleFrames();
  await new Promise((wake) => setTimeout(wake, idleMs));
  const idle = gapStats(stop());

  const begun = performance.now();
  stop = sampleFrames();
  button('Open Folder').click();
  await until('the folder open', () => Array.from(document.querySelectorAll('.workspace-folder-name')).some((e) => e.textContent.includes(folderName)), 300000);
  await until('the tree', () => document.querySelector('[role=treeitem]'), 300000);
  const shownAt = performance.now();
  // A second more: what the open leaves for later (the tree's first paint, the history, the symbol index's start).
  await new Promise((wake) => setTimeout(wake, 1000));
  const frames = stop();
  done({
    files: files.length,
    bytes: files.reduce((sum, file) => sum + file.text.length, 0),
    shownMs: shownAt - begun,
    idle,
    open: gapStats(frames),
  });
})().catch((error) => done({ error: String((error && error.stack) || error) }));
`;

async function main() {
  const { runs, folder, dist, idleMs } = options();
  const files = folderFiles(folder);
  const server = await pageServer(dist);
  const driver = await startChromedriver();
  const results = [];
  const loadBefore = loadavg();
  try {
    for (let run = 1; run <= runs; run += 1) {
      const profile = mkdtempSync(join(tmpdir(), 'folder-open-bench-'));
      const session = await newSession(driver.base, profile);
      try {
        await session.open(`${server.url}/`);
        const result = await session.run(PAGE_BENCH, 'bench-folder', files, idleMs);
        if (result.error) throw new Error(result.error);
        results.push(result);
        console.log(
          `run ${run}: ${result.files} files (${fixed(result.bytes / 1024 / 1024, 2)} MB); tree shown ${fixed(result.shownMs, 0)} ms; ` +
            `frame gaps idle max ${fixed(result.idle.max)} p99 ${fixed(result.idle.p99)} ms, opening max ${fixed(result.open.max)} p99 ${fixed(result.open.p99)} ms ` +
            `(longest ending ${fixed(result.open.maxEndedAt, 0)} ms in)`,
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
  console.log(
    `\n${runs} runs of ${files.length} files from ${folder}; ${cpus().length} CPUs (${cpus()[0]?.model ?? 'unknown'}), ${fixed(totalmem() / 2 ** 30, 0)} GB; ` +
      `load average before ${loadBefore.map((v) => fixed(v, 2)).join(' ')}, after ${loadavg().map((v) => fixed(v, 2)).join(' ')}`,
  );
  line('tree shown', results.map((r) => r.shownMs), 'ms');
  line('idle frame gap max', results.map((r) => r.idle.max), 'ms');
  line('idle frame gap p99', results.map((r) => r.idle.p99), 'ms');
  line('opening frame gap max', results.map((r) => r.open.max), 'ms');
  line('opening frame gap p99', results.map((r) => r.open.p99), 'ms');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

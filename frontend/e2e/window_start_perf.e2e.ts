// The window start-up benchmark (bench/run-window-start): the real app and the
// bare WebKitGTK window (build/bench/window_start_reference) started in
// interleaved pairs under WebKitWebDriver, each on a fresh data home. For each
// start it takes the wall time from asking for a session (process start
// included) to the start view's second frame after mounting, then, after the
// window has been idle, the resident and proportional size of every process
// below the driver (the program and its WebKit processes). The figures land in
// build/e2e-screenshots/window-start.json. Runs only as the benchmark.
import { readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { appBinary, artefactsDir, freshDataHome, removeDataHome, startApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const BENCH = process.env.QUORVEX_E2E_BENCH === '1';
const REFERENCE = process.env.QUORVEX_REFERENCE_BINARY ?? '';
/** Optionally an earlier build of the app, started in the same rounds for a before-and-after. */
const BEFORE = process.env.QUORVEX_BEFORE_BINARY ?? '';
/** The earlier build first in each round (before, reference, app) instead of last: the first place is the slow one. */
const BEFORE_FIRST = process.env.QUORVEX_WINDOW_START_BEFORE_FIRST === '1';
const PAIRS = Number(process.env.QUORVEX_WINDOW_START_PAIRS ?? '7');
/** The reference (which reads it from the environment) paints without compositing too, as the app does here. */
const REFERENCE_PAINTS_ONLY = process.env.QUORVEX_REFERENCE_NO_COMPOSITING === '1';
const IDLE_MS = Number(process.env.QUORVEX_WINDOW_START_IDLE_MS ?? '4000');
/** Keeps each measured process's whole memory map (`/proc/<pid>/smaps`) beside the figures, to see what it holds. */
const KEEP_MAPS = process.env.QUORVEX_WINDOW_START_KEEP_MAPS === '1';
/**
 * Optionally more moments to read each process at, ms after the start view was seen (for example
 * "1000,2000,8000,16000,30000"), to see what the idle window gives back and when; the measured figure
 * stays the one at QUORVEX_WINDOW_START_IDLE_MS. With KEEP_MAPS each moment's maps are kept too.
 */
const SAMPLE_MS = (process.env.QUORVEX_WINDOW_START_SAMPLES_MS ?? '')
  .split(',')
  .filter((at) => at.trim() !== '')
  .map(Number);
let starts = 0;

interface Start {
  coldStartMs: number;
  mountedMs: number;
  paintedMs: number;
  // ms from the navigation start: the page's HTML in (0 for a page given as text, which has no navigation
  // entry) and DOMContentLoaded. The app's scheme gives its scripts no resource timing.
  htmlInMs: number;
  domContentLoadedMs: number;
  rssKiB: number;
  pssKiB: number;
  processes: Record<string, { rssKiB: number; pssKiB: number }>;
  /** Resident size of every measured process together, by what is mapped (see residentKind). */
  residentKiB: Record<ResidentKind, number>;
  /** The processes read again at each of QUORVEX_WINDOW_START_SAMPLES_MS (empty unless asked for). */
  samples: { atMs: number; processes: Record<string, { rssKiB: number; threads: number; residentKiB: Record<ResidentKind, number> }> }[];
}

const RESIDENT_KINDS = ['anonymous', 'program', 'javascriptcore', 'webkit', 'otherFiles'] as const;
type ResidentKind = (typeof RESIDENT_KINDS)[number];

// What a mapping of /proc/<pid>/smaps holds: anonymous memory (heaps, stacks, JIT code), the
// process's own executable (the app's or the reference's; each WebKit process's is its own), JavaScriptCore's or WebKit's library, or any other file.
function residentKind(path: string, executable: string): ResidentKind {
  if (path === '' || path.startsWith('[')) return 'anonymous';
  if (path === executable) return 'program';
  if (path.includes('libjavascriptcoregtk')) return 'javascriptcore';
  if (path.includes('libwebkit2gtk')) return 'webkit';
  return 'otherFiles';
}

function residentByKind(pid: number): Record<ResidentKind, number> {
  const out = Object.fromEntries(RESIDENT_KINDS.map((kind) => [kind, 0])) as Record<ResidentKind, number>;
  let executable = '';
  try {
    executable = readlinkSync(`/proc/${pid}/exe`);
    const maps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
    let kind: ResidentKind = 'anonymous';
    for (const line of maps.split('\n')) {
      const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (mapping) {
        kind = residentKind(mapping[1] ?? '', executable);
        continue;
      }
      const rss = /^Rss:\s+(\d+) kB/.exec(line);
      if (rss) out[kind] += Number(rss[1]);
    }
  } catch {
    // The process ended while it was read: it holds nothing.
  }
  return out;
}

// How many threads the process runs (0 once it has ended).
function threadCount(pid: number): number {
  try {
    return Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

function memory(pid: number): { name: string; rssKiB: number; pssKiB: number } | null {
  try {
    const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (key: string) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    return { name, rssKiB: field('Rss'), pssKiB: field('Pss') };
  } catch {
    return null;
  }
}

// A window under WebDriver keeps compositing (WebDriver's screenshots need it); the app is measured as it
// runs on this machine for a person, where no GPU render node means no compositing.
// QUORVEX_WINDOW_START_APP_ENV (a JSON object) adds settings for the app's starts only, to try one.
const APP_ENV: Record<string, string> = {
  WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  ...(JSON.parse(process.env.QUORVEX_WINDOW_START_APP_ENV ?? '{}') as Record<string, string>),
};

interface PageMarks {
  origin: number;
  mounted: number;
  painted: number;
  htmlIn: number;
  domContentLoaded: number;
}

async function startOnce(binary: string, env: Record<string, string> = {}): Promise<Start> {
  const home = freshDataHome();
  const launched = Date.now();
  const running = await startApp(home, binary, env);
  try {
    const marks = await waitFor(
      'the start view drawn',
      () =>
        running.session.execute<PageMarks | null>(
          `const mark = (name) => performance.getEntriesByName(name)[0];
           const painted = mark('quorvex:start-view-painted');
           if (!painted) return null;
           const page = performance.getEntriesByType('navigation')[0];
           const since = (at) => (at > 0 ? at - performance.timing.navigationStart : 0);
           return { origin: performance.timeOrigin, mounted: mark('quorvex:start-view').startTime, painted: painted.startTime,
                    htmlIn: page ? page.responseEnd : 0,
                    domContentLoaded: since(performance.timing.domContentLoadedEventStart) };`,
        ),
      30000,
    );
    const seenAt = Date.now();
    const sleepUntil = (atMs: number) => new Promise((resolve) => setTimeout(resolve, Math.max(0, seenAt + atMs - Date.now())));
    const samples: Start['samples'] = [];
    starts += 1;
    // Reads every process at one moment of the idle window: its resident size by kind of mapping.
    const sample = (atMs: number) => {
      const processes: Start['samples'][number]['processes'] = {};
      for (const pid of running.processes()) {
        const seen = memory(pid);
        if (!seen) continue;
        if (KEEP_MAPS) writeFileSync(join(artefactsDir, `smaps-${starts}-at${atMs}-${seen.name.replace(/\W/g, '_')}-${pid}.txt`), readFileSync(`/proc/${pid}/smaps`, 'utf8'));
        processes[seen.name] = { rssKiB: seen.rssKiB, threads: threadCount(pid), residentKiB: residentByKind(pid) };
      }
      samples.push({ atMs, processes });
    };
    const moments = [...new Set(SAMPLE_MS)].sort((a, b) => a - b);
    for (const atMs of moments.filter((at) => at < IDLE_MS)) {
      await sleepUntil(atMs);
      sample(atMs);
    }
    await sleepUntil(IDLE_MS);
    const processes: Start['processes'] = {};
    let rssKiB = 0;
    let pssKiB = 0;
    const residentKiB = Object.fromEntries(RESIDENT_KINDS.map((kind) => [kind, 0])) as Record<ResidentKind, number>;
    for (const pid of running.processes()) {
      const seen = memory(pid);
      if (!seen) continue;
      const kinds = residentByKind(pid);
      for (const kind of RESIDENT_KINDS) residentKiB[kind] += kinds[kind];
      // /proc files read as empty to a plain copy (their size is 0): read, then write.
      if (KEEP_MAPS) writeFileSync(join(artefactsDir, `smaps-${starts}-${seen.name.replace(/\W/g, '_')}-${pid}.txt`), readFileSync(`/proc/${pid}/smaps`, 'utf8'));
      const entry = (processes[seen.name] ??= { rssKiB: 0, pssKiB: 0 });
      entry.rssKiB += seen.rssKiB;
      entry.pssKiB += seen.pssKiB;
      rssKiB += seen.rssKiB;
      pssKiB += seen.pssKiB;
    }
    for (const atMs of moments.filter((at) => at > IDLE_MS)) {
      await sleepUntil(atMs);
      sample(atMs);
    }
    return {
      coldStartMs: Math.round(marks.origin + marks.painted - launched),
      mountedMs: Math.round(marks.mounted),
      paintedMs: Math.round(marks.painted),
      htmlInMs: Math.round(marks.htmlIn),
      domContentLoadedMs: Math.round(marks.domContentLoaded),
      rssKiB,
      pssKiB,
      processes,
      residentKiB,
      samples,
    };
  } finally {
    await running.stop();
    removeDataHome(home);
  }
}

const summary = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};

describe.skipIf(!BENCH || !REFERENCE)('window start-up against the bare WebKitGTK window', () => {
  it('starts both in interleaved pairs', async () => {
    const pairs: { app: Start; reference: Start; before?: Start }[] = [];
    // One start of each first, not counted: the page cache and the shared libraries are warm for every pair.
    await startOnce(appBinary, APP_ENV);
    await startOnce(REFERENCE);
    for (let i = 0; i < PAIRS; ++i) {
      const early = BEFORE && BEFORE_FIRST ? await startOnce(BEFORE, APP_ENV) : undefined;
      const first = early ? undefined : await startOnce(appBinary, APP_ENV);
      const reference = await startOnce(REFERENCE);
      const app = first ?? (await startOnce(appBinary, APP_ENV));
      const before = early ?? (BEFORE ? await startOnce(BEFORE, APP_ENV) : undefined);
      pairs.push({ app, reference, before });
      if (before) console.log(`before ${i + 1}: ${before.coldStartMs} ms (page ${before.mountedMs}/${before.paintedMs}), ${before.rssKiB >> 10} MiB RSS, ${before.pssKiB >> 10} MiB PSS`);
      console.log(
        `pair ${i + 1}: app ${app.coldStartMs} ms (page ${app.mountedMs}/${app.paintedMs}), ${app.rssKiB >> 10} MiB RSS, ${app.pssKiB >> 10} MiB PSS; ` +
          `reference ${reference.coldStartMs} ms (page ${reference.mountedMs}/${reference.paintedMs}), ${reference.rssKiB >> 10} MiB RSS, ${reference.pssKiB >> 10} MiB PSS`,
      );
    }
    const result = {
      referenceComposites: !REFERENCE_PAINTS_ONLY,
      load: readFileSync('/proc/loadavg', 'utf8').trim(),
      coldStartRatio: summary(pairs.map((p) => p.app.coldStartMs / p.reference.coldStartMs)),
      appColdStartMs: summary(pairs.map((p) => p.app.coldStartMs)),
      referenceColdStartMs: summary(pairs.map((p) => p.reference.coldStartMs)),
      rssExtraMiB: summary(pairs.map((p) => (p.app.rssKiB - p.reference.rssKiB) / 1024)),
      pssExtraMiB: summary(pairs.map((p) => (p.app.pssKiB - p.reference.pssKiB) / 1024)),
      // Where the extra resident memory is, all processes together: the program's own executable
      // against the reference's, anonymous memory, the two engines' code and other files.
      rssExtraByKindMiB: Object.fromEntries(
        RESIDENT_KINDS.map((kind) => [kind, summary(pairs.map((p) => (p.app.residentKiB[kind] - p.reference.residentKiB[kind]) / 1024))]),
      ),
      ...(BEFORE
        ? {
            beforeColdStartRatio: summary(pairs.map((p) => p.before!.coldStartMs / p.reference.coldStartMs)),
            beforeRssExtraMiB: summary(pairs.map((p) => (p.before!.rssKiB - p.reference.rssKiB) / 1024)),
            beforePssExtraMiB: summary(pairs.map((p) => (p.before!.pssKiB - p.reference.pssKiB) / 1024)),
          }
        : {}),
      pairs,
    };
    writeFileSync(join(artefactsDir, 'window-start.json'), `${JSON.stringify(result, null, 2)}\n`);
    console.log(JSON.stringify({ ...result, pairs: undefined }, null, 2));
    expect(pairs.length).toBe(PAIRS);
  }, 600000);
});

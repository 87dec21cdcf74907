// The long-chat memory benchmark (bench/run-window-long-chat): the real window
// on one chat for many turns against the scripted model on 127.0.0.1, each turn
// a round of tool rows (a file read, a terminal command, an approved edit) and a
// reply with code blocks and a diff, the page reloaded now and then. After every
// few turns it reads the resident size of the app's processes and what the page
// holds (elements, listeners it can see, object addresses made and revoked);
// after each reload it reads them again. The figures land in
// build/e2e-screenshots/long-chat-memory.json. Runs only as the benchmark.
import { spawn, type ChildProcess } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { artefactsDir, startApp, type RunningApp } from './harness/app';
import { connectEndpoint, openFolder, waitForSettledReply } from './harness/chatSteps';
import { textReply, type Step } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const BENCH = process.env.QUORVEX_E2E_BENCH === '1';
const TURNS = Number(process.env.QUORVEX_LONG_CHAT_TURNS ?? '60');
/** Turns between two readings of the processes. */
const EVERY = Number(process.env.QUORVEX_LONG_CHAT_EVERY ?? '10');
/** Turns between two reloads of the page (0: none). */
const RELOAD_EVERY = Number(process.env.QUORVEX_LONG_CHAT_RELOAD_EVERY ?? '20');
/** Reloads after the last turn, each read after it: whether a reload's memory comes back or adds up. */
const RELOADS_AT_END = Number(process.env.QUORVEX_LONG_CHAT_RELOADS_AT_END ?? '0');
/** Readings after the end with nothing done between them (5 s apart): whether the page grows while idle. */
const IDLE_READS = Number(process.env.QUORVEX_LONG_CHAT_IDLE_READS ?? '0');
/** Whether the done chime plays at each turn's end (as a person who turned it on hears it). */
const CHIME = process.env.QUORVEX_LONG_CHAT_CHIME !== '0';
const MODEL = 'scripted-coder';
/** Turns of one plain reply (no tool rows, no code), to tell what the transcript's cards and code add. */
const PLAIN = process.env.QUORVEX_LONG_CHAT_PLAIN === '1';
/** Settings for the app's start only, to try one (a JSON object), e.g. '{"JSC_logGC":"1"}'. */
const APP_ENV = JSON.parse(process.env.QUORVEX_LONG_CHAT_APP_ENV ?? '{}') as Record<string, string>;
/** Keeps the web process's whole memory map (`/proc/<pid>/smaps`) at each reading, to see what it holds. */
const KEEP_MAPS = process.env.QUORVEX_LONG_CHAT_KEEP_MAPS === '1';
/** Counts the page's calls and the records it is handed, by name, with their bytes (what the window's path carries a turn). */
const CENSUS = process.env.QUORVEX_LONG_CHAT_CENSUS === '1';
/** Each reading also weighs what the page's React tree holds, by component and hook (FIBER_CENSUS), kept beside the figures. */
const FIBERS = process.env.QUORVEX_LONG_CHAT_FIBERS === '1';
/** Turns a block of the per-turn summary spans (the wall time and each process's CPU a turn, averaged over the block). */
const BLOCK = Number(process.env.QUORVEX_LONG_CHAT_BLOCK ?? '25');
/**
 * Samples the app's process and the web process with `perf record` over each block of turns ("1"), a file a block and
 * process (long-chat-perf-<last turn>-<process>.data), to tell what a late block spends that an early one does not.
 * Run with `JSC_logJITCodeForPerf` in the app's settings to have the page's compiled scripts named in the web process's.
 */
const PERF = process.env.QUORVEX_LONG_CHAT_PERF === '1';

/**
 * Each turn's edit rewrites one marker line instead of appending to a line of the file ("1"), so the file the
 * turns read and edit keeps its size: without it the file grows by a note a turn (about six times by turn 1,500),
 * and so does what each read and edit carries, whatever the chat's length.
 */
const STEADY_FILE = process.env.QUORVEX_LONG_CHAT_STEADY_FILE === '1';

const SOURCE =
  Array.from({ length: 40 }, (_, i) => `export function stage${i}(value: number): number {\n  return value + ${i};\n}\n`).join('\n') +
  (STEADY_FILE ? '\n// last seen at turn 0\n' : '');

/** The edit of a turn: a note on one stage's line, or (a steady file) the marker line rewritten. */
function editOf(turn: number): { path: string; exact_text_to_replace: string; replacement_text: string } {
  if (STEADY_FILE) return { path: 'src/stages.ts', exact_text_to_replace: `// last seen at turn ${turn - 1}`, replacement_text: `// last seen at turn ${turn}` };
  return { path: 'src/stages.ts', exact_text_to_replace: `return value + ${turn % 40};`, replacement_text: `return value + ${turn % 40}; // seen ${turn}` };
}
const suite = chatSuite('longchat', { 'src/stages.ts': SOURCE, 'README.md': '# Long chat\n' }, [MODEL]);

function callsInPieces(calls: { id: string; name: string; args: Record<string, unknown> }[], lead = '', piece = 24): Step[] {
  const script: Step[] = [];
  if (lead) script.push({ text: lead });
  calls.forEach((call, index) => {
    const json = JSON.stringify(call.args);
    script.push({ toolCall: { index, id: call.id, name: call.name, arguments: json.slice(0, piece) } });
    for (let at = piece; at < json.length; at += piece) script.push({ toolCall: { index, arguments: json.slice(at, at + piece) } });
  });
  script.push({ finish: 'tool_calls' }, { usage: { prompt_tokens: 1500, completion_tokens: 60, total_tokens: 1560 } });
  return script;
}

function reply(turn: number): string {
  const code = Array.from({ length: 24 }, (_, i) => `  const v${i} = stage${i % 40}(${turn} + ${i}); // turn ${turn}`).join('\n');
  const diff = Array.from({ length: 12 }, (_, i) => `-  return value + ${i};\n+  return value + ${i + turn};`).join('\n');
  return (
    `Turn ${turn} done. **Each stage** now adds its index; the reading below shows it.\n\n` +
    '```ts\n' + `function check${turn}() {\n${code}\n}\n` + '```\n\n' +
    'The change:\n\n```diff\n' + `--- a/src/stages.ts\n+++ b/src/stages.ts\n${diff}\n` + '```\n\n' +
    `- one for turn ${turn}\n- two\n- three\n\nAll set for turn ${turn}.`
  );
}

interface Reading {
  turn: number;
  when: string;
  /** KiB resident, by process name (the app, WebKit's web and network processes). */
  rssKiB: Record<string, number>;
  /** The web process's resident KiB by kind of mapping: anonymous, shared memory, the engines' code, other files. */
  webByKind: Record<string, number>;
  /** The web process's threads. */
  webThreads: number;
  page: { elements: number; feedBlocks: number; audio: number; objectUrlsLive: number; objectUrlsMade: number; stores: Record<string, unknown> | null };
}

function webProcess(running: RunningApp): number {
  return running.processes().find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'WebKitWebProces';
    } catch {
      return false;
    }
  }) ?? 0;
}

function kindOf(path: string): string {
  if (path === '' || path === '[anon]' || path.startsWith('[anon:')) return 'anonymous';
  if (path.startsWith('[')) return path;
  if (path.startsWith('/memfd:') || path.startsWith('/dev/shm') || path.includes('SYSV')) return 'shared';
  if (path.includes('libjavascriptcoregtk') || path.includes('libwebkit2gtk')) return 'engines';
  if (path.startsWith('/dev/')) return path;
  return 'otherFiles';
}

function webThreads(running: RunningApp): number {
  try {
    return Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${webProcess(running)}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

let mapsKept = 0;
function webByKind(running: RunningApp): Record<string, number> {
  const out: Record<string, number> = {};
  const pid = webProcess(running);
  if (!pid) return out;
  try {
    const maps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
    if (KEEP_MAPS) writeFileSync(join(artefactsDir, `long-chat-smaps-${++mapsKept}.txt`), maps);
    let kind = 'anonymous';
    for (const line of maps.split('\n')) {
      const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (mapping) kind = kindOf(mapping[1] ?? '');
      else {
        const rss = /^Rss:\s+(\d+) kB/.exec(line);
        if (rss) out[kind] = (out[kind] ?? 0) + Number(rss[1]);
      }
    }
  } catch {
    // The process ended while it was read.
  }
  return out;
}

/** CPU milliseconds (user and system) so far, by process name; the bench's own (the driver and the scripted model) as "(bench)". */
function cpuByName(running: RunningApp): Record<string, number> {
  const own = process.cpuUsage();
  const out: Record<string, number> = { '(bench)': Math.round((own.user + own.system) / 1000) };
  for (const pid of running.processes()) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // utime and stime, the 14th and 15th fields, in clock ticks of 10 ms.
      out[name] = (out[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) * 10;
    } catch {
      // The process ended while it was read.
    }
  }
  // The web process by thread: its main thread (the page's scripts, layout, painting) apart from the rest.
  const web = webProcess(running);
  if (web) {
    try {
      for (const task of readdirSync(`/proc/${web}/task`)) {
        const stat = readFileSync(`/proc/${web}/task/${task}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const name = `web:${task === String(web) ? 'main' : stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))}`;
        out[name] = (out[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) * 10;
      }
    } catch {
      // The process ended while it was read.
    }
  }
  return out;
}

/** `perf record` started on the app's process and the web process, for the block ending at `lastTurn`. */
function startPerf(running: RunningApp, lastTurn: number): ChildProcess[] {
  const out: ChildProcess[] = [];
  for (const pid of running.processes()) {
    let name = '';
    try {
      name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    if (name !== 'quorvex' && name !== 'quorvex-app' && name !== 'WebKitWebProces') continue;
    const file = join(artefactsDir, `long-chat-perf-${lastTurn}-${name === 'WebKitWebProces' ? 'web' : 'app'}.data`);
    out.push(spawn('perf', ['record', '-q', '-F', '400', '-g', '-p', String(pid), '-o', file], { stdio: 'ignore' }));
  }
  return out;
}

async function stopPerf(records: ChildProcess[]): Promise<void> {
  await Promise.all(
    records.map(
      (record) =>
        new Promise<void>((resolve) => {
          if (record.exitCode !== null) return resolve();
          record.once('exit', () => resolve());
          record.kill('SIGINT');
        }),
    ),
  );
}

interface TurnCost {
  turn: number;
  /** From the message sent to the reply settled in the page. */
  wallMs: number;
  /** CPU milliseconds each process spent over the turn. */
  cpuMs: Record<string, number>;
}

/** The turns' costs averaged over blocks of BLOCK turns: whether a turn costs more as the chat grows. */
function turnBlocks(costs: TurnCost[]): { turns: string; wallMs: number; cpuMs: Record<string, number> }[] {
  const out: { turns: string; wallMs: number; cpuMs: Record<string, number> }[] = [];
  for (let at = 0; at < costs.length; at += BLOCK) {
    const block = costs.slice(at, at + BLOCK);
    const cpuMs: Record<string, number> = {};
    for (const cost of block) for (const [name, ms] of Object.entries(cost.cpuMs)) cpuMs[name] = (cpuMs[name] ?? 0) + ms / block.length;
    for (const name of Object.keys(cpuMs)) cpuMs[name] = Math.round(cpuMs[name]);
    out.push({ turns: `${block[0].turn}-${block[block.length - 1].turn}`, wallMs: Math.round(block.reduce((sum, cost) => sum + cost.wallMs, 0) / block.length), cpuMs });
  }
  return out;
}

function residentByName(running: RunningApp): Record<string, number> {
  const out: Record<string, number> = {};
  for (const pid of running.processes()) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const rss = Number(/^Rss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
      out[name] = (out[name] ?? 0) + rss;
    } catch {
      // The process ended while it was read.
    }
  }
  return out;
}

// Counts the object addresses the page makes and revokes, from the page's start on.
const COUNT_URLS = `
  if (!window.__urlCounts) {
    const counts = (window.__urlCounts = { made: 0, revoked: 0, live: new Set() });
    const make = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (blob) => { const url = make(blob); counts.made += 1; counts.live.add(url); return url; };
    URL.revokeObjectURL = (url) => { if (counts.live.delete(url)) counts.revoked += 1; revoke(url); };
    const Made = window.Audio;
    window.__audios = 0;
    window.Audio = function (...args) { window.__audios += 1; return new Made(...args); };
    window.Audio.prototype = Made.prototype;
  }`;

// The page's calls (name, argument and answer bytes), the feed's records (event name, bytes) and the reads
// of response bodies (the feed's reader makes one a chunk it is handed), counted from the page's start on;
// read and cleared with CENSUS_READ.
const CENSUS_START = `
  if (!window.__census) {
    const census = (window.__census = { calls: {}, events: {}, reads: 0 });
    const read = ReadableStreamDefaultReader.prototype.read;
    ReadableStreamDefaultReader.prototype.read = function () { census.reads += 1; return read.call(this); };
    const add = (table, name, bytes) => { const row = (table[name] ??= { count: 0, bytes: 0 }); row.count += 1; row.bytes += bytes; };
    const core = window.__QUORVEX__.core;
    const invoke = core.invoke;
    core.invoke = (cmd, args) => {
      add(census.calls, cmd + ' (args)', JSON.stringify(args ?? {}).length);
      return invoke(cmd, args).then((value) => { add(census.calls, cmd, value === undefined ? 0 : JSON.stringify(value).length); return value; });
    };
    const parse = JSON.parse;
    JSON.parse = function (text, reviver) {
      const value = parse(text, reviver);
      if (typeof text === 'string' && text.length > 0 && value && typeof value === 'object') {
        if (Array.isArray(value) && value.length === 3 && typeof value[0] === 'number') add(census.events, '(answer)', text.length);
        else if (typeof value.event === 'string') add(census.events, value.event, text.length);
      }
      return value;
    };
  }`;
// The open chat's sealed feed items as the transcript holds them (the first list of items among its view's hooks, read through
// React's fiber of the feed's element): how many, and their bytes as JSON by item type.
const CENSUS_READ = `
  const census = window.__census;
  if (!census) return { calls: {}, events: {}, bodyReads: 0 };
  const feed = { items: 0, bytes: {}, keys: {} };
  const element = document.querySelector('[data-testid=thread-feed]');
  const key = element && Object.keys(element).find((name) => name.startsWith('__reactFiber'));
  let fiber = key ? element[key] : null;
  const isItems = (list) => Array.isArray(list) && list.length > 0 && list.every((item) => item && typeof item === 'object' && typeof item.id === 'string');
  const sealedOf = (node) => {
    if (!node.memoizedProps || typeof node.memoizedProps.chatId !== 'string') return null;
    for (let hook = node.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next) if (isItems(hook.memoizedState)) return hook.memoizedState;
    return null;
  };
  let sealed = null;
  while (fiber && !(sealed = sealedOf(fiber))) fiber = fiber.return;
  for (const item of sealed ?? []) {
    feed.items += 1;
    const type = item.type + (item.name ? ':' + item.name : '');
    feed.bytes[type] = (feed.bytes[type] ?? 0) + JSON.stringify(item).length;
    // Where a tool item's bytes are: by key, the observation's and the metadata's by their own keys.
    if (item.type === 'tool') {
      const keys = (feed.keys[type] ??= {});
      for (const [name, value] of Object.entries(item)) {
        const inner = (name === 'observation' || name === 'metadata' || name === 'result' || name === 'displayResult') && value && typeof value === 'object' && !Array.isArray(value);
        if (inner) for (const [part, partValue] of Object.entries(value)) keys[name + '.' + part] = (keys[name + '.' + part] ?? 0) + (JSON.stringify(partValue) ?? '').length;
        else keys[name] = (keys[name] ?? 0) + (JSON.stringify(value) ?? '').length;
      }
    }
  }
  const read = { calls: census.calls, events: census.events, bodyReads: census.reads, feed };
  census.calls = {};
  census.events = {};
  census.reads = 0;
  return read;`;

/**
 * What the page's React tree holds, by component and hook: every fiber's hook states, and its props where
 * they hold more than another fiber already reached, walked once each (shared objects count where first
 * reached), strings by their length. The largest holders and their bytes; a store a component reads through
 * `useSyncExternalStore` shows as that hook's state.
 */
const FIBER_CENSUS = `
  const rootElement = document.getElementById('root');
  const containerKey = rootElement && Object.keys(rootElement).find((name) => name.startsWith('__reactContainer'));
  let root = containerKey ? rootElement[containerKey] : null;
  if (root && root.stateNode && root.stateNode.current) root = root.stateNode.current;
  const seen = new Set();
  const sizeOf = (value, depth) => {
    if (value === null || value === undefined) return 0;
    const type = typeof value;
    if (type === 'string') return value.length + 16;
    if (type !== 'object') return 8;
    if (seen.has(value) || depth > 40) return 0;
    if (value instanceof Node || value instanceof Window) return 0;
    if (value.$$typeof || (value.tag !== undefined && value.stateNode !== undefined && value.return !== undefined)) return 0;
    seen.add(value);
    let bytes = 32;
    try {
      if (value instanceof Map) { for (const [key, entry] of value) bytes += sizeOf(key, depth + 1) + sizeOf(entry, depth + 1) + 16; return bytes; }
      if (value instanceof Set) { for (const entry of value) bytes += sizeOf(entry, depth + 1) + 8; return bytes; }
      if (Array.isArray(value)) { for (const entry of value) bytes += sizeOf(entry, depth + 1) + 8; return bytes; }
      for (const key of Object.keys(value)) bytes += key.length + 8 + sizeOf(value[key], depth + 1);
    } catch {}
    return bytes;
  };
  const nameOf = (fiber) => {
    const type = fiber.type;
    if (!type) return '#' + fiber.tag;
    if (typeof type === 'string') return type;
    return type.displayName || type.name || (type.render && (type.render.displayName || type.render.name)) || (type._context ? 'Context' : '#' + fiber.tag);
  };
  const holders = {};
  const shapes = {};
  const shapeOf = (value, depth = 0) => {
    if (value instanceof Map) return 'Map ' + value.size + ' [' + Array.from(value.keys()).slice(0, 3).map((key) => String(key).slice(0, 60)).join(' | ') + '] of ' + shapeOf(value.values().next().value, depth + 1);
    if (value && typeof value === 'object' && depth < 3 && Object.keys(value).length === 1) return '{' + Object.keys(value)[0] + ': ' + shapeOf(Object.values(value)[0], depth + 1) + '}';
    if (Array.isArray(value)) return 'array ' + value.length + ' of ' + (value[0] && typeof value[0] === 'object' ? Object.keys(value[0]).slice(0, 8).join(',') : typeof value[0]);
    if (value && typeof value === 'object') return (value.constructor && value.constructor.name) + ' {' + Object.keys(value).slice(0, 14).join(',') + '}';
    return typeof value;
  };
  const add = (name, bytes, value) => { if (bytes > 0) { holders[name] = (holders[name] ?? 0) + bytes; if (bytes > 2000) shapes[name] = shapeOf(value); } };
  const stack = root ? [root] : [];
  let fibers = 0;
  while (stack.length) {
    const fiber = stack.pop();
    fibers += 1;
    const name = nameOf(fiber);
    if (typeof fiber.type !== 'string') {
      let index = 0;
      for (let hook = fiber.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next, index += 1) add(name + ' hook ' + index, sizeOf(hook.memoizedState, 0), hook.memoizedState);
      if (fiber.stateNode && fiber.tag === 1) add(name + ' state', sizeOf(fiber.stateNode.state, 0), fiber.stateNode.state);
      add(name + ' props', sizeOf(fiber.memoizedProps, 0), fiber.memoizedProps);
    }
    if (fiber.sibling) stack.push(fiber.sibling);
    if (fiber.child) stack.push(fiber.child);
  }
  // The open chat's sealed items that keep the page from letting go of earlier turns: not settled, or
  // the window's own, by type, name and state.
  const feedElement = document.querySelector('[data-testid=thread-feed]');
  const fiberKey = feedElement && Object.keys(feedElement).find((name) => name.startsWith('__reactFiber'));
  let feedFiber = fiberKey ? feedElement[fiberKey] : null;
  const isItems = (list) => Array.isArray(list) && list.length > 0 && list.every((item) => item && typeof item === 'object' && typeof item.id === 'string');
  let sealed = null;
  for (; feedFiber && !sealed; feedFiber = feedFiber.return) {
    if (!feedFiber.memoizedProps || typeof feedFiber.memoizedProps.chatId !== 'string') continue;
    for (let hook = feedFiber.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next) if (isItems(hook.memoizedState)) { sealed = hook.memoizedState; break; }
  }
  const holding = {};
  for (const item of sealed ?? []) {
    const meta = item.metadata && typeof item.metadata === 'object' ? item.metadata : {};
    const states = [];
    if (item.type === 'tool' && item.status === 'running') states.push('running');
    if (meta.pending === true) states.push('pending');
    if (meta.streaming === true) states.push('streaming');
    if (meta.roduzazed === true || meta.actor === 'roduzazed' || meta.humanProxy === true) states.push('roduzazed');
    if (meta.specialtyKind) states.push('specialty ' + meta.specialtyKind);
    if (states.length === 0) continue;
    const key = item.type + (item.name ? ':' + item.name : '') + ' ' + states.join(',');
    holding[key] = (holding[key] ?? 0) + 1;
    holding[key + ' (one)'] ??= JSON.stringify({ ...item, content: typeof item.content === 'string' ? item.content.slice(0, 80) : item.content }).slice(0, 1200);
  }
  const top = Object.entries(holders).sort((a, b) => b[1] - a[1]).slice(0, 60);
  return { fibers, sealedItems: sealed ? sealed.length : 0, holding, total: Object.values(holders).reduce((sum, bytes) => sum + bytes, 0), top: Object.fromEntries(top), shapes: Object.fromEntries(top.map(([name]) => [name, shapes[name] ?? ''])) };`;

const PAGE_COUNTS = `
  const counts = window.__urlCounts ?? { made: 0, live: new Set() };
  return { elements: document.getElementsByTagName('*').length,
           feedBlocks: document.querySelectorAll('[data-testid=thread-feed] .feed-block').length,
           audio: window.__audios ?? 0, objectUrlsLive: counts.live.size, objectUrlsMade: counts.made,
           stores: (() => {
             const capture = window.__vantorSessionHealth?.capture?.('bench');
             if (!capture) return null;
             const { brain, workspace, feed, memory } = capture;
             return { memory, feed: { items: feed.itemCount, chars: feed.approxChars },
                      thread: { threads: brain.threadCount, turns: brain.activeThreadTurns, rawEvents: brain.activeThreadRawEvents, chars: brain.activeThreadApproxChars },
                      workspace: { changeHistory: workspace.changeHistoryLength, originalChars: workspace.originalContentChars, tabs: workspace.openTabs, tabChars: workspace.openTabContentChars } };
           })() };`;

/** A script run in the page, asked again when WebKitWebDriver leaves a call unanswered (each script here may run twice). */
async function inPage<T>(running: RunningApp, what: string, script: string, ...args: unknown[]): Promise<T> {
  const answer = await waitFor(what, async () => ({ value: await running.session.execute<T>(script, ...args) }), 60000);
  return answer.value;
}

async function settleThenRead(running: RunningApp, turn: number, when: string): Promise<Reading> {
  // A few seconds for the page's collector and WebKit's scavenger to run, as a window left alone for a moment.
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const page = await inPage<Reading['page']>(running, 'the page counts', PAGE_COUNTS);
  const reading = { turn, when, rssKiB: residentByName(running), webByKind: webByKind(running), webThreads: webThreads(running), page };
  if (FIBERS) {
    const fibers = await inPage<Record<string, unknown>>(running, 'the fiber census', FIBER_CENSUS);
    writeFileSync(join(artefactsDir, `long-chat-fibers-${turn}-${when.replace(/\W+/g, '-')}.json`), `${JSON.stringify(fibers, null, 1)}\n`);
  }
  console.log(`[bench] turn ${turn} ${when}: ${JSON.stringify(reading.rssKiB)} ${reading.webThreads} threads ${JSON.stringify(reading.webByKind)} ${JSON.stringify(page)}`);
  return reading;
}

// The message typed and sent, and the approval given, from the page's own events: WebDriver's key
// presses wait for a composited frame, which a window painting without compositing never sends.
async function sendByScript(running: RunningApp, message: string) {
  await waitFor('the composer', () => running.session.find('[data-testid=composer-input]'));
  await inPage(
    running,
    'the message typed',
    `const box = document.querySelector('[data-testid=composer-input]');
     box.focus();
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
     box.dispatchEvent(new Event('input', { bubbles: true }));`,
    message,
  );
  await waitFor('the message typed', () => running.session.execute<boolean>(`return document.querySelector('[data-testid=composer-input]').value === arguments[0];`, message));
  // Enter on the emptied composer of a message already sent does nothing.
  await inPage(running, 'the message sent', `document.querySelector('[data-testid=composer-input]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true }));`);
}

async function approveByScript(running: RunningApp) {
  await waitFor('the approval bar', () => running.session.findByText('[data-testid=approval-row] button', 'Approve'), 60000);
  await inPage(running, 'the approval', `[...document.querySelectorAll('[data-testid=approval-row] button')].find((b) => b.textContent.trim() === 'Approve')?.click();`);
}

async function reload(running: RunningApp, until: string) {
  // The call that reloads the page may go unanswered; the reloaded page is what counts.
  await running.session.execute('window.__beforeReload = true; location.reload();').catch(() => undefined);
  await waitFor('the reloaded page', async () => (await running.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor(
    `"${until}" after the reload`,
    async () => (await running.session.execute<string>(`return document.querySelector('[data-testid=thread-feed]')?.innerText ?? '';`)).includes(until),
    60000,
  );
  await inPage(running, 'the counters', COUNT_URLS);
}

describe.skipIf(!BENCH)('the web process over a long chat', () => {
  it('reads the processes every few turns and after each reload', { timeout: 3600000 }, async () => {
    const { folder, provider } = suite;
    const app = (suite.app = await startApp(suite.home, undefined, APP_ENV));
    await openFolder(app, folder, 'longchat');
    await connectEndpoint(app, provider, MODEL);
    await inPage(app, 'the counters', COUNT_URLS);
    if (CENSUS) await inPage(app, 'the census', CENSUS_START);
    if (CHIME) {
      // The done chime on, through the settings menu's switch.
      const session = app.session;
      await session.click(await waitFor('the settings cog', () => session.find('button.settings-cog')));
      await session.click(await waitFor('the sound switch', () => session.find('button[aria-label="Enable completed turn sound"]')));
      await waitFor('the sound on', () => session.find('button[aria-label="Disable completed turn sound"][aria-checked="true"]'));
      await inPage(app, 'the menu closed', `document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
    }
    const readings: Reading[] = [await settleThenRead(app, 0, 'start')];
    const costs: TurnCost[] = [];
    let records: ChildProcess[] = [];
    for (let turn = 1; turn <= TURNS; turn += 1) {
      if (PERF && turn % BLOCK === 1 % BLOCK) records = startPerf(app, Math.min(TURNS, turn + BLOCK - 1));
      const startedAt = Date.now();
      const cpuBefore = cpuByName(app);
      if (PLAIN) {
        provider.enqueue(textReply(`Turn ${turn} read. Nothing to change here.\n\nAll set for turn ${turn}.`, { pieces: 10 }));
        await sendByScript(app, `Work through turn ${turn}`);
      } else {
        provider.enqueue(
          callsInPieces(
            [
              { id: `call_read_${turn}`, name: 'workspace_read_files', args: { paths: ['src/stages.ts'] } },
              { id: `call_run_${turn}`, name: 'terminal_run', args: { command: `printf 'line %s\\n' $(seq 1 40); echo turn-${turn}`, purpose: 'check' } },
            ],
            `Looking at the stages for turn ${turn}.`,
          ),
        );
        provider.enqueue(
          callsInPieces([
            {
              id: `call_edit_${turn}`,
              name: 'files_make_edits',
              args: { edits: [editOf(turn)] },
            },
          ]),
        );
        provider.enqueue(textReply(reply(turn), { pieces: 40 }));
        await sendByScript(app, `Work through turn ${turn}`);
        await approveByScript(app);
      }
      await waitForSettledReply(app, `All set for turn ${turn}.`, 120000);
      const cpuAfter = cpuByName(app);
      const cpuMs: Record<string, number> = {};
      for (const [name, ms] of Object.entries(cpuAfter)) cpuMs[name] = ms - (cpuBefore[name] ?? 0);
      costs.push({ turn, wallMs: Date.now() - startedAt, cpuMs });
      if (PERF && (turn % BLOCK === 0 || turn === TURNS)) await stopPerf(records);
      if (turn % BLOCK === 0) console.log(`[bench] turns ${turn - BLOCK + 1}-${turn}: ${JSON.stringify(turnBlocks(costs.slice(-BLOCK))[0])}`);
      if (CENSUS && turn % BLOCK === 0) console.log(`[bench] census over turns ${turn - BLOCK + 1}-${turn}: ${JSON.stringify(await inPage(app, 'the census', CENSUS_READ))}`);
      if (turn % EVERY === 0) readings.push(await settleThenRead(app, turn, 'after the turn'));
      if (RELOAD_EVERY > 0 && turn % RELOAD_EVERY === 0) {
        await reload(app, `All set for turn ${turn}.`);
        readings.push(await settleThenRead(app, turn, 'after a reload'));
      }
    }
    for (let reloads = 1; reloads <= RELOADS_AT_END; reloads += 1) {
      await reload(app, `All set for turn ${TURNS}.`);
      readings.push(await settleThenRead(app, TURNS, `after reload ${reloads} of ${RELOADS_AT_END} at the end`));
    }
    for (let read = 1; read <= IDLE_READS; read += 1) readings.push(await settleThenRead(app, TURNS, `idle ${read} of ${IDLE_READS}`));
    const webOf = (reading: Reading) => (reading.rssKiB.WebKitWebProces ?? 0) / 1024;
    const report = {
      turns: TURNS,
      chime: CHIME,
      steadyFile: STEADY_FILE,
      load: readFileSync('/proc/loadavg', 'utf8').trim(),
      webProcessMiB: { start: webOf(readings[0]), end: webOf(readings[readings.length - 1]) },
      turnBlocks: turnBlocks(costs),
      readings,
      costs,
    };
    writeFileSync(join(artefactsDir, 'long-chat-memory.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log('[bench] long chat', JSON.stringify({ ...report, readings: undefined, costs: undefined }));
    if (APP_ENV.JSC_logGC) writeFileSync(join(artefactsDir, 'long-chat-app-log.txt'), app.log());
    expect(readings.length).toBeGreaterThan(1);
  });
});

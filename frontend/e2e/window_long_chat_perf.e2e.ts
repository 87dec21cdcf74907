// The long-chat memory benchmark (bench/run-window-long-chat): the real window
// on one chat for many turns against the scripted model on 127.0.0.1, each turn
// a round of tool rows (a file read, a terminal command, an approved edit) and a
// reply with code blocks and a diff, the page reloaded now and then. After every
// few turns it reads the resident size of the app's processes and what the page
// holds (elements, listeners it can see, object addresses made and revoked);
// after each reload it reads them again. The figures land in
// build/e2e-screenshots/long-chat-memory.json. Runs only as the benchmark.
import { readFileSync, writeFileSync } from 'node:fs';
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

const SOURCE = Array.from({ length: 40 }, (_, i) => `export function stage${i}(value: number): number {\n  return value + ${i};\n}\n`).join('\n');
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
  page: { elements: number; feedBlocks: number; audio: number; objectUrlsLive: number; objectUrlsMade: number };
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

const PAGE_COUNTS = `
  const counts = window.__urlCounts ?? { made: 0, live: new Set() };
  return { elements: document.getElementsByTagName('*').length,
           feedBlocks: document.querySelectorAll('[data-testid=thread-feed] .feed-block').length,
           audio: window.__audios ?? 0, objectUrlsLive: counts.live.size, objectUrlsMade: counts.made };`;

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
    if (CHIME) {
      // The done chime on, through the settings menu's switch.
      const session = app.session;
      await session.click(await waitFor('the settings cog', () => session.find('button.settings-cog')));
      await session.click(await waitFor('the sound switch', () => session.find('button[aria-label="Enable completed turn sound"]')));
      await waitFor('the sound on', () => session.find('button[aria-label="Disable completed turn sound"][aria-checked="true"]'));
      await inPage(app, 'the menu closed', `document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
    }
    const readings: Reading[] = [await settleThenRead(app, 0, 'start')];
    for (let turn = 1; turn <= TURNS; turn += 1) {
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
              args: { edits: [{ path: 'src/stages.ts', exact_text_to_replace: `return value + ${turn % 40};`, replacement_text: `return value + ${turn % 40}; // seen ${turn}` }] },
            },
          ]),
        );
        provider.enqueue(textReply(reply(turn), { pieces: 40 }));
        await sendByScript(app, `Work through turn ${turn}`);
        await approveByScript(app);
      }
      await waitForSettledReply(app, `All set for turn ${turn}.`, 120000);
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
      load: readFileSync('/proc/loadavg', 'utf8').trim(),
      webProcessMiB: { start: webOf(readings[0]), end: webOf(readings[readings.length - 1]) },
      readings,
    };
    writeFileSync(join(artefactsDir, 'long-chat-memory.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log('[bench] long chat', JSON.stringify({ ...report, readings: undefined }));
    if (APP_ENV.JSC_logGC) writeFileSync(join(artefactsDir, 'long-chat-app-log.txt'), app.log());
    expect(readings.length).toBeGreaterThan(1);
  });
});

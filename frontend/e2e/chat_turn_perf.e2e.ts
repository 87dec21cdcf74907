// How the real window holds up with long transcripts and fast streams: a
// thread of 2,000 stored turns with tool cards is opened and scrolled back
// through its pages, and a reply streams at 200 deltas per second.
//
// In the test suite it checks that this works: the newest page first, earlier
// pages loaded while scrolling up, a reply streamed into the long thread. As
// the window benchmark (QUORVEX_E2E_BENCH=1, bench/run-window-frames) it
// streams 2,000 deltas, scrolls back twenty pages, measures the frame times
// in the page and writes them beside the screenshots (transcript-frames.json).
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { artefactsDir, type RunningApp } from './harness/app';
import { connectEndpoint, folderBack, lastAssistantText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { waitFor } from './harness/webdriver';
import { textReply, toolCallsReply, type Step } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';

const TURNS = 2000;
/** The full measurement, run as a benchmark; the suite runs the same road lighter. */
const BENCH = process.env.QUORVEX_E2E_BENCH === '1';
const STREAM_PIECES = BENCH ? 2000 : 200;
const SCROLL_PAGES = BENCH ? 20 : 3;
const grow = new URL('./harness/grow_thread.py', import.meta.url).pathname;
/** WebKitGTK takes no WebDriver screenshot of a page painted without compositing (the benchmark's window, as a person's without a GPU). */
const SCREENSHOTS = process.env.WEBKIT_DISABLE_COMPOSITING_MODE !== '1';
const screenshot = (running: RunningApp, name: string) => (SCREENSHOTS ? running.screenshot(name) : Promise.resolve(''));

const suite = chatSuite('ledger', { 'src/total.ts': 'export const total = (a: number, b: number) => a + b;\n', 'README.md': '# Ledger\n' }, ['scripted-coder']);

/** How many items the open chat's transcript holds: its list of sealed items, read through React's fiber of the feed. */
const HELD_ITEMS = `
  const element = document.querySelector('[data-testid=thread-feed]');
  const key = element && Object.keys(element).find((name) => name.startsWith('__reactFiber'));
  const isItems = (list) => Array.isArray(list) && list.length > 0 && list.every((item) => item && typeof item === 'object' && typeof item.id === 'string' && 'type' in item);
  for (let fiber = key ? element[key] : null; fiber; fiber = fiber.return) {
    if (!fiber.memoizedProps || typeof fiber.memoizedProps.chatId !== 'string') continue;
    for (let hook = fiber.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next) if (isItems(hook.memoizedState)) return hook.memoizedState.length;
  }
  return -1;`;

function findStore(root: string): string {
  for (const entry of readdirSync(root)) {
    const path = join(root, entry);
    if (statSync(path).isDirectory()) {
      const found = findStore(path);
      if (found) return found;
    } else if (entry === 'workspace-history.sqlite' && !root.includes('unbound')) return path;
  }
  return '';
}

interface FrameStats {
  frames: number;
  p50: number;
  p95: number;
  p99: number;
  max: number;
  over50: number;
}

function stats(deltas: number[]): FrameStats {
  const sorted = [...deltas].sort((a, b) => a - b);
  const at = (q: number) => Math.round(sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] * 10) / 10;
  return { frames: sorted.length, p50: at(0.5), p95: at(0.95), p99: at(0.99), max: Math.round((sorted[sorted.length - 1] ?? 0) * 10) / 10, over50: sorted.filter((d) => d > 50).length };
}

/** CPU milliseconds used so far by the app's processes, by process name (the app, WebKit's web and network processes). */
function cpuByProcess(running: RunningApp): Record<string, number> {
  const ticksPerMs = 100 / 1000; // USER_HZ on Linux
  const totals: Record<string, number> = {};
  for (const pid of running.processes()) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      totals[name] = (totals[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) / ticksPerMs;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return totals;
}

function cpuSince(before: Record<string, number>, after: Record<string, number>): Record<string, number> {
  return Object.fromEntries(Object.entries(after).map(([name, ms]) => [name, Math.round(ms - (before[name] ?? 0))]));
}

const startFrames = `
  window.__frames = []; window.__lags = []; window.__recording = true;
  let last = performance.now();
  const tick = (t) => { window.__frames.push(t - last); last = t; if (window.__recording) requestAnimationFrame(tick); };
  requestAnimationFrame((t) => { last = t; requestAnimationFrame(tick); });
  let expected = performance.now() + 50;
  window.__lagTimer = setInterval(() => { const now = performance.now(); window.__lags.push(Math.max(0, now - expected)); expected = now + 50; }, 50);
`;
const stopFrames = `window.__recording = false; clearInterval(window.__lagTimer); return { frames: window.__frames.slice(2), lags: window.__lags };`;

/** An idle stretch of frames, for the baseline of this display. */
async function idleFrames(running: RunningApp): Promise<FrameStats> {
  await running.session.execute(startFrames);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  return stats((await running.session.execute<{ frames: number[] }>(stopFrames)).frames);
}

/** The display's floor for growing text: a bare paragraph that gains a word every 16 ms, no page code involved. */
async function textFloor(running: RunningApp): Promise<FrameStats & { cpuMsPerSecond: Record<string, number> }> {
  await running.session.execute(`const p = document.createElement('p'); p.id = 'frame-floor'; document.querySelector('.thread-feed-content').appendChild(p); let n = 0; window.__floorTimer = setInterval(() => { p.textContent += 'word' + (n++) + ' '; }, 16);`);
  const cpuBefore = cpuByProcess(running);
  const floor = await idleFrames(running);
  const cpu = cpuSince(cpuBefore, cpuByProcess(running));
  await running.session.execute(`clearInterval(window.__floorTimer); document.getElementById('frame-floor').remove();`);
  // The floor runs two seconds.
  return { ...floor, cpuMsPerSecond: Object.fromEntries(Object.entries(cpu).map(([name, ms]) => [name, Math.round(ms / 2)])) };
}

/** A reply of STREAM_PIECES pieces, 5 ms apart (200 a second), measured while it streams. */
async function measureStream(running: RunningApp, message: string) {
  await running.session.execute(`const box = document.querySelector('[data-testid=thread-feed-scroll]'); box.scrollTop = box.scrollHeight;`);
  const pieces: Step[] = [];
  for (let i = 0; i < STREAM_PIECES; i += 1) pieces.push({ text: i % 40 === 39 ? `word${i}\n\n` : `word${i} ` }, { pause: 5 });
  pieces.push({ text: 'Stream done.' }, { finish: 'stop' }, { usage: { prompt_tokens: 900, completion_tokens: 2000, total_tokens: 2900 } });
  suite.provider.enqueue(pieces);
  await running.session.execute(`
    window.__deltas = [];
    if (!window.__deltaListening) {
      window.__deltaListening = true;
      window.__QUORVEX__.event.listen('vantor://host-turn-feed', (e) => { if (e.payload?.delta?.kind === 'assistant') window.__deltas.push(performance.now()); }, { scope: 'window' });
    }`);
  await running.session.execute(startFrames);
  const cpuBefore = cpuByProcess(running);
  await send(running, message);
  await waitForSettledReply(running, 'Stream done.', 120000);
  const cpu = cpuSince(cpuBefore, cpuByProcess(running));
  const streamed = await running.session.execute<{ frames: number[]; lags: number[] }>(stopFrames);
  const deltaTimes = await running.session.execute<number[]>('return window.__deltas;');
  const spanSeconds = (deltaTimes[deltaTimes.length - 1] - deltaTimes[0]) / 1000;
  return {
    deltasReceived: deltaTimes.length,
    deltasPerSecond: Math.round(deltaTimes.length / Math.max(0.001, spanSeconds)),
    seconds: Math.round(spanSeconds * 10) / 10,
    ...stats(streamed.frames),
    eventLoopLagP95: stats(streamed.lags).p95,
    eventLoopLagMax: stats(streamed.lags).max,
    /** CPU time of each process from the send to the settled reply. */
    cpuMs: cpu,
  };
}

describe('long transcripts and fast streams', () => {
  it('opens and scrolls a 2,000-turn thread with tool cards and streams at 200 deltas per second', { timeout: 300000 }, async () => {
    const { home, folder, provider } = suite;
    const app = await suite.start();
    await openFolder(app, folder, 'ledger');
    await connectEndpoint(app, provider, 'scripted-coder');

    // Two turns as a model answers them: one with tool cards, one with text and code.
    provider.enqueue(
      toolCallsReply(
        [
          { id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/total.ts'] } },
          { id: 'call_find', name: 'workspace_query', args: { query: 'total' } },
        ],
        'Reading the ledger first.',
      ),
    );
    provider.enqueue(textReply('The total adds two numbers. **Nothing else** touches it.\n\n```ts\ntotal(1, 2);\n```\n'));
    await send(app, 'How is the total computed?');
    await waitForSettledReply(app, 'Nothing else');
    provider.enqueue(textReply('A second turn with a list:\n\n- one\n- two\n- three\n'));
    await send(app, 'And then?');
    await waitForSettledReply(app, 'three');
    await screenshot(app, '49-short-thread');

    // A reply held half-way: while nothing in the transcript changes, the scroll follower reads no
    // layout (it is told of size changes; it does not measure the feed on every frame).
    provider.enqueue([{ text: 'Half a reply, ' }, { gate: 'held-reply' }, { text: 'and the rest.' }, { finish: 'stop' }]);
    await send(app, 'Hold on');
    await waitFor('the held reply', async () => (await lastAssistantText(app)).includes('Half a reply'), 30000);
    const held = await app.session.executeAsync<{ reads: number; frames: number }>(`
      const done = arguments[0];
      const box = document.querySelector('[data-testid=thread-feed-scroll]');
      const read = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollHeight').get;
      // Ten frames for the reply's first piece to settle, then twenty frames of counting the reads.
      let reads = 0;
      let frames = 0;
      const frame = () => {
        frames += 1;
        if (frames === 10) Object.defineProperty(box, 'scrollHeight', { configurable: true, get() { reads += 1; return read.call(this); } });
        if (frames < 30) requestAnimationFrame(frame);
        else { delete box.scrollHeight; done({ reads, frames: frames - 10 }); }
      };
      requestAnimationFrame(frame);`);
    provider.release('held-reply');
    await waitForSettledReply(app, 'and the rest.');
    // Polling read the feed's height on every frame; a stray resize elsewhere in the window may still ask once or twice.
    expect(held.reads).toBeLessThan(held.frames / 2);
    const idle = BENCH ? await idleFrames(app) : null;
    const floor = BENCH ? await textFloor(app) : null;
    const shortStream = await measureStream(app, 'Stream an answer here');
    const chatId = await app.session.execute<string>(`return document.querySelector('[data-testid=composer]').dataset.chatId;`);
    await app.stop();
    suite.app = null;

    const store = findStore(home.env.XDG_CACHE_HOME);
    expect(store).not.toBe('');
    const total = Number(execFileSync('python3', [grow, store, chatId, String(TURNS), '2'], { encoding: 'utf8' }).trim());
    expect(total).toBe(TURNS);

    // Opening: the page loads the thread (about 6,000 feed items) and draws its newest page.
    const running = await suite.start();
    await folderBack(running, 'ledger');
    const row = await waitFor('the grown thread in the history', () => running.session.find(`.history-row[data-thread-id="${chatId}"] .history-row-main`), 30000);
    const active = await running.session.execute<string>(`return document.querySelector('[data-testid=composer]')?.dataset.chatId ?? '';`);
    if (active !== chatId) await running.session.click(row);
    await running.session.execute(`
      window.__openedAt = 0;
      const check = () => document.querySelectorAll('[data-testid=thread-feed] .feed-block').length >= 13 ? (window.__openedAt = performance.now()) : setTimeout(check, 10);
      check();`);
    const clickedAt = await running.session.execute<number>('return performance.now();');
    const openedAt = await waitFor('the long thread drawn', async () => (await running.session.execute<number>('return window.__openedAt;')) || null, 120000).catch(async (error) => {
      await screenshot(running, 'failure-long-thread');
      console.log('FEED', await running.session.execute<string>(`return (document.querySelector('[data-testid=thread-feed]')?.innerText ?? 'none').slice(0, 500) + ' / blocks ' + document.querySelectorAll('.feed-block').length;`));
      throw error;
    });
    const shownBlocks = await running.session.execute<number>(`return document.querySelectorAll('[data-testid=thread-feed] .feed-block').length;`);
    const hiddenLabel = await running.session.execute<string>(`return document.querySelector('.feed-load-earlier button')?.textContent ?? '';`);
    expect(shownBlocks).toBeLessThanOrEqual(14);
    expect(hiddenLabel).toMatch(/^Load 13 earlier \(\d+ hidden\)$/);
    // The page holds the newest turns of the thread, not its 6,000 items (the earlier ones come back on paging up).
    const heldItems = await waitFor('the earlier turns let go of', async () => {
      const count = await running.session.execute<number>(HELD_ITEMS);
      return count > 0 && count < 300 ? count : null;
    }, 30000);
    expect(heldItems).toBeLessThan(300);
    await screenshot(running, '50-long-thread-open');

    // Scrolling back: wheel-like steps up the feed, loading earlier pages as the top is reached.
    await running.session.execute(startFrames);
    await running.session.executeAsync(`
      const done = arguments[0];
      const box = document.querySelector('[data-testid=thread-feed-scroll]');
      let frames = 0; let pages = 0;
      const step = () => {
        frames += 1;
        box.dispatchEvent(new WheelEvent('wheel', { deltaY: -60 }));
        box.scrollTop = Math.max(0, box.scrollTop - 60);
        if (box.scrollTop === 0) { const more = document.querySelector('.feed-load-earlier button'); if (more) { more.click(); pages += 1; } }
        if (frames < 600 && pages < ${SCROLL_PAGES}) requestAnimationFrame(step); else done(pages);
      };
      requestAnimationFrame(step);`);
    const scrolled = await running.session.execute<{ frames: number[]; lags: number[] }>(stopFrames);
    const pagesShown = await running.session.execute<number>(`return document.querySelectorAll('[data-testid=thread-feed] .feed-block').length;`);
    await screenshot(running, '51-long-thread-scrolled');

    // The display's floor with the long thread drawn, then streaming at 200 deltas a second into it, at its bottom.
    await running.session.execute(`const box = document.querySelector('[data-testid=thread-feed-scroll]'); box.scrollTop = box.scrollHeight;`);
    const longFloor = BENCH ? await textFloor(running) : null;
    const longStream = await measureStream(running, 'Stream a long answer');
    await screenshot(running, '52-fast-stream-done');

    const report = {
      turns: TURNS,
      load: readFileSync('/proc/loadavg', 'utf8').trim(),
      open: { msToFirstPage: Math.round(openedAt - clickedAt), blocksDrawn: shownBlocks, loadEarlier: hiddenLabel },
      scroll: { ...stats(scrolled.frames), blocksDrawnAfter: pagesShown, eventLoopLagP95: stats(scrolled.lags).p95 },
      idle,
      growingTextFloor: floor,
      growingTextFloorLongThread: longFloor,
      streamShortThread: shortStream,
      streamLongThread: longStream,
    };
    if (BENCH) {
      writeFileSync(join(artefactsDir, 'transcript-frames.json'), `${JSON.stringify(report, null, 2)}\n`);
      console.log('[bench] transcript frames', JSON.stringify(report));
    }
    expect(pagesShown).toBeGreaterThan(shownBlocks);
    expect(longStream.deltasReceived).toBeGreaterThan(BENCH ? 100 : 10);
  });
});

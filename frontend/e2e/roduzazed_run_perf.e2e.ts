// A long Roduzazed run in the real window: a job that has woken 200 times (each wake a coding turn
// whose reply the run view shows among the agents' words) is opened in its run view, and then a
// wake streams its reasoning into the view.
//
// In the test suite it checks that the view opens with the agents' words of the whole run, and
// that the streaming wake redraws only its own live sentence: no finished sentence is drawn again
// or replaced (each sentence's React fiber keeps its props while the wake streams; the live one
// gets new props with each piece, which shows the probe sees redraws), also once the running text
// holds more pieces than it keeps and drops its oldest words. As the window benchmark
// (QUORVEX_E2E_BENCH=1) it opens the view several times and writes the times from the click to the
// drawn words beside the screenshots (roduzazed-run-open.json); bench/run-roduzazed-run-view runs it.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { artefactsDir, type RunningApp } from './harness/app';
import { connectEndpoint, openFolder } from './harness/chatSteps';
import { deliveredReply, handOffReply, JobScripts } from './harness/jobScripts';
import { heard, openDesk, recordJobEvents, rowCss, startFromDesk, waitHeard, waitRowStatus } from './harness/roduzazedSteps';
import { textReply, type Step } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const WAKES = 200;
const BENCH = process.env.QUORVEX_E2E_BENCH === '1';
const OPENINGS = BENCH ? 7 : 1;
const STREAM_PIECES = 80;
/** WebKitGTK takes no WebDriver screenshot of a page painted without compositing (the benchmark's window). */
const SCREENSHOTS = process.env.WEBKIT_DISABLE_COMPOSITING_MODE !== '1';
const screenshot = (app: RunningApp, name: string) => (SCREENSHOTS ? app.screenshot(name) : Promise.resolve(''));

const suite = chatSuite('ledger', { 'src/total.ts': 'export const total = (a: number, b: number) => a + b;\n', 'README.md': '# Ledger\n' }, ['scripted-coder']);
const scripts = new JobScripts();

/** The reply of coding turn `n`: two sentences the run view shows. */
const codingText = (n: number) => `Step ${n} is checked. The total still adds two numbers.`;

/** The coding turn of the streaming wake: held until the view is open, then its reply in pieces. */
function streamingTurn(): Step[] {
  const steps: Step[] = [{ gate: 'stream' }];
  for (let i = 0; i < STREAM_PIECES; i += 1) steps.push({ text: i % 8 === 7 ? `word ${i}. ` : `word ${i} ` }, { pause: 25 });
  steps.push({ text: 'The ledger is done.' }, { finish: 'stop' }, { usage: { prompt_tokens: 900, completion_tokens: 120, total_tokens: 1020 } });
  return steps;
}

/** Clicks the run's row and waits, in the page, until the view shows the words of the whole run; the milliseconds it took. */
async function openRunView(app: RunningApp, jobId: string, lastWords: string): Promise<number> {
  await app.session.execute(
    `window.__openedAt = 0;
     const row = document.querySelector(arguments[0] + ' .roduzazed-row-main');
     const check = () => {
       const box = document.querySelector('[data-testid=roduzazed-speech]');
       if (box && box.textContent.includes(arguments[1])) window.__openedAt = performance.now();
       else requestAnimationFrame(check);
     };
     window.__clickedAt = performance.now();
     row.click();
     requestAnimationFrame(check);`,
    rowCss(jobId),
    lastWords,
  );
  await waitFor('the run view drawn', async () => (await app.session.execute<number>('return window.__openedAt;')) || null, 60000);
  return app.session.execute<number>('return Math.round(window.__openedAt - window.__clickedAt);');
}

/** Puts the run's room away (docked to the side rail), so that the next click opens its view again. */
async function dockRoom(app: RunningApp): Promise<void> {
  await app.session.execute(`document.querySelector('[data-testid=side-chat-float] button[title="Dock to side rail"]')?.click();`);
  await waitFor('the run view put away', async () => !(await app.session.execute<boolean>(`return document.querySelector('[data-testid=roduzazed-run-view]') !== null;`)));
}

// Watches the finished sentences of the run view on every frame: a sentence whose fiber got props it
// did not have is a redraw. A sentence that left the page must be one of the oldest (the running text
// drops its oldest words once it holds too many pieces): any other left the page to be drawn anew.
// The live sentence is watched the same way, to show the probe sees redraws.
const startWatch = `
  const fiberOf = (el) => { const key = Object.keys(el).find((k) => k.startsWith('__reactFiber$')); return key ? el[key] : null; };
  const propsOf = (el) => { const f = fiberOf(el); return [f?.memoizedProps, f?.alternate?.memoizedProps].filter(Boolean); };
  const box = document.querySelector('[data-testid=roduzazed-speech]');
  const lines = Array.from(box.querySelectorAll('.roduzazed-speech-line'));
  const watch = { finished: lines.slice(0, -1).map((el, index) => ({ el, index, seen: new Set(propsOf(el)), gone: false })), redraws: 0, gone: [], liveRedraws: 0, frames: 0, on: true,
    rendersBefore: Number(box.dataset.sentenceRenders || 0) };
  const liveSeen = new Set();
  const frame = () => {
    watch.frames += 1;
    for (const entry of watch.finished) {
      if (entry.gone) continue;
      if (!entry.el.isConnected) { entry.gone = true; watch.gone.push(entry.index); continue; }
      for (const props of propsOf(entry.el)) if (!entry.seen.has(props)) { entry.seen.add(props); watch.redraws += 1; }
    }
    const live = box.querySelector('.roduzazed-speech-live');
    if (live) for (const props of propsOf(live)) if (!liveSeen.has(props)) { liveSeen.add(props); watch.liveRedraws += 1; }
    if (watch.on) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.__watch = watch;
  return watch.finished.length;`;
const stopWatch = `
  const w = window.__watch; w.on = false;
  const box = document.querySelector('[data-testid=roduzazed-speech]');
  const gone = [...w.gone].sort((a, b) => a - b);
  const kept = w.finished.filter((entry) => !entry.gone);
  return { finished: w.finished.length, redraws: w.redraws, dropped: gone.length, droppedOldestOnly: gone.every((index, n) => index === n),
    keptStillFirst: kept.length === 0 || box.querySelector('.roduzazed-speech-line') === kept[0].el, liveRedraws: w.liveRedraws, frames: w.frames,
    sentenceRenders: Number(box?.dataset.sentenceRenders || 0) - w.rendersBefore, lines: box?.querySelectorAll('.roduzazed-speech-line').length ?? 0 };`;

const summary = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1], runs: values };
};

describe('a long Roduzazed run in its run view', () => {
  it(`opens a job of ${WAKES} wakes and streams a wake without drawing the finished words again`, { timeout: 300000 }, async () => {
    scripts.install(suite.provider);
    const app = await suite.start();
    await openFolder(app, suite.folder, 'ledger');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);

    // Wakes 1 to 200 each hand a check to the coding agent; wake 201 hands one more whose reply
    // streams once the view is open; wake 202 closes the job when the test lets it.
    let wakes = 0;
    let turns = 0;
    scripts.choose('driver', () => {
      wakes += 1;
      if (wakes <= WAKES + 1) return handOffReply(['src/total.ts'], [], `Check step ${wakes} of the total.`);
      return [{ gate: 'close' }, ...deliveredReply(`Checked the total ${WAKES + 1} times.`)];
    });
    scripts.choose('coding', () => (++turns <= WAKES ? textReply(codingText(turns), { pieces: 2 }) : streamingTurn()));
    await openDesk(app);
    await startFromDesk(app, `Check the total ${WAKES} times`, { clarify: false });
    const jobId = await waitFor('the started job', async () => (await heard(app, 'vantor://roduzazed-changed')).flatMap((event) => event.payload.jobs ?? []).find((job: Record<string, string>) => job.threadId)?.id as string | undefined);
    await scripts.waitFor('coding', WAKES + 1, 240000);
    expect(wakes).toBe(WAKES + 1);
    await waitRowStatus(app, jobId, 'running');

    // Opening the view: the words of all 200 coding turns (the newest last).
    const openings: number[] = [];
    for (let i = 0; i < OPENINGS; i += 1) {
      if (i > 0) await dockRoom(app);
      openings.push(await openRunView(app, jobId, `Step ${WAKES} is checked.`));
    }
    await screenshot(app, '90-roduzazed-long-run-open');

    // A wake's coding turn streams: only its own live sentence is drawn again.
    const finishedBefore = await app.session.execute<number>(startWatch);
    expect(finishedBefore).toBeGreaterThan(WAKES);
    suite.provider.release('stream');
    await waitFor('the wake streamed', async () => (await app.session.execute<string>(`return document.querySelector('[data-testid=roduzazed-speech]')?.textContent ?? '';`)).includes('The ledger is done.'), 60000);
    await app.session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
    const watched = await app.session.execute<{
      finished: number;
      redraws: number;
      dropped: number;
      droppedOldestOnly: boolean;
      keptStillFirst: boolean;
      liveRedraws: number;
      frames: number;
      sentenceRenders: number;
      lines: number;
    }>(stopWatch);
    await screenshot(app, '91-roduzazed-long-run-streaming');
    suite.provider.release('close');
    const finished = await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === jobId, 60000);
    expect(finished.status).toBe('done');

    const report = { wakes: WAKES, load: readFileSync('/proc/loadavg', 'utf8').trim(), openMs: summary(openings), stream: { pieces: STREAM_PIECES, ...watched } };
    console.log('[bench] roduzazed run view', JSON.stringify(report));
    if (BENCH) writeFileSync(join(artefactsDir, 'roduzazed-run-open.json'), `${JSON.stringify(report, null, 2)}\n`);
    // The probe saw the live sentence being drawn as the wake streamed, and no finished one; only the
    // oldest sentences left the page, and the first one kept is still the same element.
    expect(watched.liveRedraws).toBeGreaterThan(1);
    expect(watched.redraws).toBe(0);
    expect(watched.droppedOldestOnly).toBe(true);
    expect(watched.keptStillFirst).toBe(true);
    expect(watched.finished).toBe(finishedBefore);
  });
});

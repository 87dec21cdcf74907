// A file tree of 50,000 entries in the real application: only the rows in
// view are in the page, and scrolling, collapsing and expanding are measured
// (the figures go to tree-50k.json beside the screenshots; bench/README.md
// keeps them with the machine they were taken on).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { artefactsDir, freshDataHome, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const FOLDERS = 500;
const FILES_PER_FOLDER = 99;
const ENTRIES = FOLDERS * (FILES_PER_FOLDER + 1);

let app: RunningApp;
let home: DataHome;
let folder: string;
const figures: Record<string, unknown> = { entries: ENTRIES };

beforeAll(async () => {
  home = freshDataHome();
  folder = join(home.root, 'projects', 'large');
  for (let f = 0; f < FOLDERS; f += 1) {
    const dir = join(folder, `pkg-${String(f).padStart(3, '0')}`);
    mkdirSync(dir, { recursive: true });
    for (let n = 0; n < FILES_PER_FOLDER; n += 1) writeFileSync(join(dir, `module-${String(n).padStart(2, '0')}.ts`), `export const n = ${n};\n`);
  }
  app = await startApp(home);
  await waitFor('the get-started stage', () => app.session.findByText('h2', 'Get started'));
}, 120000);

afterAll(async () => {
  await app?.stop();
  if (home) removeDataHome(home);
  writeFileSync(join(artefactsDir, 'tree-50k.json'), `${JSON.stringify(figures, null, 2)}\n`);
});

/** Frame gaps over 120 frames while `body` runs before each frame (with `scroller` the tree's scroll box). */
const frameGaps = (body: string) =>
  app.session.executeAsync<{ frames: number; meanMs: number; medianMs: number; p95Ms: number; maxMs: number }>(
    `const done = arguments[arguments.length - 1];
     const scroller = document.querySelector('.tree-scroll');
     const gaps = []; let last = performance.now(); let frame = 0;
     const round = (v) => Math.round(v * 10) / 10;
     const step = () => {
       const now = performance.now();
       if (frame > 0) gaps.push(now - last);
       last = now; frame += 1;
       if (frame > 120) {
         gaps.sort((a, b) => a - b);
         done({ frames: gaps.length, meanMs: round(gaps.reduce((s, g) => s + g, 0) / gaps.length), medianMs: round(gaps[60]),
                p95Ms: round(gaps[Math.floor(gaps.length * 0.95)]), maxMs: round(gaps[gaps.length - 1]) });
         return;
       }
       ${body}
       requestAnimationFrame(step);
     };
     requestAnimationFrame(step);`,
  );

/** Runs `body` (which may change the page) and answers the milliseconds until the second frame after it. */
const timedInPage = (body: string) =>
  app.session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const started = performance.now();
     ${body}
     requestAnimationFrame(() => requestAnimationFrame(() => done(Math.round((performance.now() - started) * 10) / 10)));`,
  );

describe('a tree of 50,000 entries', () => {
  // Each test's limit holds its own waits, with room for a loaded machine.
  it('opens with only the rows in view in the page', { timeout: 120000 }, async () => {
    app.answerNextDialog(folder);
    const started = Date.now();
    await app.session.click((await app.session.findByText('button', 'Open Folder'))!);
    await waitFor('the first rows', () => app.session.find('[role=treeitem][data-path="/pkg-000/module-00.ts"]'), 60000);
    figures.openToRowsMs = Date.now() - started;
    const counts = await app.session.execute<{ rows: number; height: number }>(
      `return { rows: document.querySelectorAll('[role=treeitem]').length, height: document.querySelector('.tree-rows').getBoundingClientRect().height };`,
    );
    figures.rowsInPage = counts.rows;
    expect(counts.height).toBe(ENTRIES * 24);
    expect(counts.rows).toBeLessThan(120);
    await app.screenshot('20-tree-50k-top');
  });

  it('scrolls smoothly', { timeout: 180000 }, async () => {
    // The core indexes the 50,000 files in the background; measure once the page is quiet again.
    figures.quietAfterMs = await waitFor(
      'a quiet page',
      () =>
        app.session.executeAsync<number | null>(
          `const done = arguments[arguments.length - 1];
           const gaps = []; let last = performance.now();
           const step = () => { const now = performance.now(); gaps.push(now - last); last = now;
             if (gaps.length < 30) { requestAnimationFrame(step); return; }
             gaps.sort((a, b) => a - b); done(gaps[27] < 40 ? Math.round(performance.now()) : null); };
           requestAnimationFrame(step);`,
        ),
      90000,
    );
    figures.idleFrame = await frameGaps('');
    // The page's own work per scroll event (the list's scroll handler and the rows it renders).
    await app.session.execute(
      `const scroller = document.querySelector('.tree-scroll');
       window.__treeScroll = { total: 0, events: 0 }; let began = 0;
       window.addEventListener('scroll', () => { began = performance.now(); }, { capture: true });
       scroller.addEventListener('scroll', () => { window.__treeScroll.total += performance.now() - began; window.__treeScroll.events += 1; });`,
    );
    figures.scroll240 = await frameGaps('scroller.scrollTop += 240;');
    figures.scroll2400 = await frameGaps('scroller.scrollTop += 2400;');
    figures.scrollHandlerMs = await app.session.execute<number>(
      'return Math.round((window.__treeScroll.total / Math.max(1, window.__treeScroll.events)) * 10) / 10;',
    );
    const rows = await app.session.execute<number>(`return document.querySelectorAll('[role=treeitem]').length;`);
    expect(rows).toBeLessThan(120);
    await app.screenshot('21-tree-50k-scrolled');
  });

  it('collapses and expands folders at once', async () => {
    // The folder in the middle of the list: pkg-250 is row 250 × 100.
    const path = '/pkg-250';
    await app.session.execute(`document.querySelector('.tree-scroll').scrollTop = 24 * (250 * 100 - 5);`);
    await waitFor('the folder in the middle', () => app.session.find(`[role=treeitem][data-path="${path}"]`));
    const chevron = `document.querySelector('[role=treeitem][data-path="${path}"] .tree-chevron')`;
    figures.collapseMs = await timedInPage(`${chevron}.click();`);
    expect(await app.session.execute<string>(`return document.querySelector('[role=treeitem][data-path="${path}"]').getAttribute('aria-expanded');`)).toBe('false');
    figures.expandMs = await timedInPage(`${chevron}.click();`);
    expect(await app.session.execute<string>(`return document.querySelector('[role=treeitem][data-path="${path}"]').getAttribute('aria-expanded');`)).toBe('true');
    await app.screenshot('22-tree-50k-middle');
    console.log(`[tree-50k] ${JSON.stringify(figures)}`);
  });
});

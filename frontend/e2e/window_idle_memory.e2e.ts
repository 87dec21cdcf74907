// What the window's own process keeps once it has stopped drawing: the pages
// of the X shared-memory segment through which cairo uploads each repainted
// area go back soon after the last frame, at the start view and again after
// the page has drawn for a while.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { freshDataHome, removeDataHome, startApp, type RunningApp } from './harness/app';
import { waitFor } from './harness/webdriver';

/** KiB resident in the System V shared-memory mappings of `pid`, or null once the process is gone. */
function sharedSegmentsKiB(pid: number): number | null {
  let maps: string;
  try {
    maps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return null;
  }
  let total = 0;
  let inSegment = false;
  for (const line of maps.split('\n')) {
    if (/^[0-9a-f]+-[0-9a-f]+ /.test(line)) inSegment = line.includes('/SYSV');
    else if (inSegment && line.startsWith('Rss:')) total += Number(line.split(/\s+/)[1]);
  }
  return total;
}

/** The app's own process among those below the driver (not its WebKit processes). */
function appProcess(running: RunningApp): number {
  const pid = running.processes().find((candidate) => {
    try {
      return readFileSync(`/proc/${candidate}/comm`, 'utf8').trim() === 'quorvex';
    } catch {
      return false;
    }
  });
  if (pid === undefined) throw new Error('the app process is not running');
  return pid;
}

const segmentsHandedBack = (pid: number) => async () => sharedSegmentsKiB(pid) === 0;

describe('the window at idle', () => {
  it('hands back its X upload pages after the start view and after a stretch of frames', async () => {
    const home = freshDataHome();
    // Painted as a machine without a GPU paints it: every frame uploaded through cairo's pool.
    const running = await startApp(home, undefined, { WEBKIT_DISABLE_COMPOSITING_MODE: '1' });
    try {
      await waitFor(
        'the start view drawn',
        () => running.session.execute<boolean>(`return performance.getEntriesByName('quorvex:start-view-painted').length > 0;`),
        30000,
      );
      const pid = appProcess(running);
      await waitFor('the upload pages handed back at the start view', segmentsHandedBack(pid), 10000);

      // A second of frames over the whole page: the pool is in use while they come.
      const animating = running.session.executeAsync<boolean>(
        `const done = arguments[arguments.length - 1];
         const cover = document.createElement('div');
         cover.style.cssText = 'position:fixed;inset:0;z-index:2147483647;pointer-events:none';
         document.body.appendChild(cover);
         const started = performance.now();
         const step = (now) => {
           if (now - started > 1500) { cover.remove(); done(true); return; }
           cover.style.background = 'rgba(' + Math.round(now) % 256 + ', 40, 90, 0.5)';
           requestAnimationFrame(step);
         };
         requestAnimationFrame(step);`,
      );
      const inUse = await waitFor('the upload pages in use while the page draws', async () => (sharedSegmentsKiB(pid) ?? 0) > 0, 5000);
      expect(inUse).toBe(true);
      expect(await animating).toBe(true);
      await waitFor('the upload pages handed back after the frames', segmentsHandedBack(pid), 10000);
    } finally {
      await running.stop();
      removeDataHome(home);
    }
  });
});

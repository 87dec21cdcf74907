// What the window's own process keeps once it has stopped drawing: the pages
// of the X shared-memory segment through which cairo uploads each repainted
// area go back soon after the last frame, at the start view and again after
// the page has drawn for a while.
import { describe, expect, it } from 'vitest';

import { freshDataHome, removeDataHome, startApp } from './harness/app';
import { appProcess, residentKiB } from './harness/appProcessMemory';
import { waitFor } from './harness/webdriver';

/** KiB resident in the System V shared-memory mappings of `pid`, or null once the process is gone. */
const sharedSegmentsKiB = (pid: number) => residentKiB(pid, (header) => header.includes('/SYSV'));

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

// The start view holds still: the Roduzazed sidebar is drawn as it stays from the page's first
// frame (open on a session's first load, closed once the user closed it) and keeps its height as
// the job list comes in, so the Open Folder button never moves under a person's pointer, and one
// press of it opens the folder dialog.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { openFolder } from './harness/chatSteps';
import { appSuite, ATLAS_FILES } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = appSuite('atlas', ATLAS_FILES, { removeHome: true, sharedApp: true });

/** What the page showed, each time it changed: the button's box and the sidebar panel's height. */
interface Look {
  at: number;
  button: string | null;
  panel: number | null;
  loading: boolean;
}

interface Watch {
  looks: Look[];
  lastChangeAt: number;
  now: number;
  startViewPainted: number | null;
}

// Installed in the page at the first moment the driver can reach it; looks every few milliseconds
// (a layout read each time) and keeps the looks that differ from the one before.
const WATCH = `
  const page = window;
  if (!page.__startViewWatch) {
    const watch = { looks: [], lastChangeAt: performance.now() };
    const look = () => {
      const button = [...document.querySelectorAll('button')].find((each) => each.textContent.trim() === 'Open Folder');
      const panel = document.getElementById('roduzazed-sidebar-panel');
      const box = button ? button.getBoundingClientRect() : null;
      const seen = {
        at: Math.round(performance.now()),
        button: box ? [box.left, box.top, box.width, box.height].map(Math.round).join(',') : null,
        panel: panel ? Math.round(panel.getBoundingClientRect().height) : null,
        loading: !!panel && panel.textContent.includes('Loading Roduzazed'),
      };
      const last = watch.looks[watch.looks.length - 1];
      if (!last || last.button !== seen.button || last.panel !== seen.panel || last.loading !== seen.loading) {
        watch.looks.push(seen);
        watch.lastChangeAt = performance.now();
      }
    };
    look();
    watch.timer = setInterval(look, 5);
    page.__startViewWatch = watch;
  }
  const watch = page.__startViewWatch;
  const painted = performance.getEntriesByName('quorvex:start-view-painted')[0];
  return { looks: watch.looks, lastChangeAt: watch.lastChangeAt, now: performance.now(), startViewPainted: painted ? Math.round(painted.startTime) : null };
`;

/** Watches the start view from now until it has been idle (nothing changed) for two seconds with the job list in. */
async function watchUntilIdle(app: RunningApp): Promise<Look[]> {
  // The first look as early as the driver answers (on a reloaded page, not the one before it): the
  // page is then at most a few frames old.
  const first = await waitFor('the page', () =>
    app.session.execute<Watch | null>(`if (window.__beforeReload === true) return null; ${WATCH}`).catch(() => null),
  );
  const idle = await waitFor(
    'the start view idle',
    async () => {
      const watch = await app.session.execute<Watch>(WATCH);
      const settled = watch.looks.length > 0 && !watch.looks[watch.looks.length - 1].loading && watch.looks[watch.looks.length - 1].button !== null;
      return settled && watch.now - watch.lastChangeAt > 2000 && watch.now - first.now > 3000 ? watch : null;
    },
    30000,
  );
  await app.session.execute('clearInterval(window.__startViewWatch.timer); delete window.__startViewWatch;');
  return idle.looks;
}

/** The looks from the first that shows the button: every one shows it in the same place. */
function steadiness(looks: Look[]) {
  const shown = looks.slice(looks.findIndex((look) => look.button !== null));
  return {
    buttons: [...new Set(shown.map((look) => look.button))],
    panels: [...new Set(shown.map((look) => look.panel))],
  };
}

describe('the start view', () => {
  it('draws the sidebar open from the first frame and keeps the Open Folder button still as the job list comes in', async () => {
    const app = await suite.start();
    const looks = await watchUntilIdle(app);
    const { buttons, panels } = steadiness(looks);
    expect(buttons, JSON.stringify(looks)).toHaveLength(1);
    expect(panels, JSON.stringify(looks)).toHaveLength(1);
    expect(panels[0], JSON.stringify(looks)).toBeGreaterThan(0);
  });

  it('after the user closed the sidebar, a reload draws it closed from the first frame, and the button stays put', async () => {
    const app = await suite.start();
    await app.session.click(await app.session.find('[data-testid=roduzazed-sidebar-toggle]'));
    await waitFor('the sidebar closed', async () => (await app.session.execute<boolean>(`return !document.getElementById('roduzazed-sidebar-panel');`)) || null);
    await app.session.execute('window.__beforeReload = true; location.reload();');
    const looks = await watchUntilIdle(app);
    const { buttons, panels } = steadiness(looks);
    expect(buttons, JSON.stringify(looks)).toHaveLength(1);
    expect(panels, JSON.stringify(looks)).toEqual([null]);
  });

  it('opens the folder with one press of Open Folder', async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'atlas');
  });
});

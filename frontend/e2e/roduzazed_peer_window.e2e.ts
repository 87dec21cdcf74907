// A Roduzazed job a peer attaches through the peer server (with the token of the app's peer session),
// in the real app: a job in a folder no window shows opens a second window on that folder, where the
// job is listed running and its run view opens, while the first window keeps its own folder and desk chat; a job in
// the folder the first window shows is attached there and opens no window; after a restart, a job
// attached again in a folder the app's one window does not show opens a window there again.
import { realpathSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { lastWorkspace, makeFolder, peerSession, type RunningApp } from './harness/app';
import { folderBack, openFolder } from './harness/chatSteps';
import { clickCss, openSidebar, rowCss, runViewState, sidebarOpen, waitRowStatus } from './harness/roduzazedSteps';
import { appSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = appSuite('shop', { 'src/app.ts': 'export const total = 1;\n', 'README.md': '# Shop\n' });

/** The running app's peer session: the one its server answers with (a session an earlier start left is not). */
function liveSession() {
  return waitFor(
    'the peer session',
    async () => {
      const session = peerSession(suite.home);
      if (!session) return null;
      const ready = await fetch(`${session.baseUrl}/v1/ready`, { headers: { authorization: `Bearer ${session.token}` } }).catch(() => null);
      return ready?.ok ? session : null;
    },
    30000,
  );
}

/** POST /v1/attach as a peer does. */
async function attach(body: Record<string, unknown>): Promise<{ status: number; body: Record<string, any> }> {
  const session = await liveSession();
  const response = await fetch(`${session.baseUrl}/v1/attach`, {
    method: 'POST',
    headers: { authorization: `Bearer ${session.token}`, 'content-type': 'application/json' },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(90000),
  });
  return { status: response.status, body: (await response.json()) as Record<string, any> };
}

/** The sidebar open in the window the session drives. */
async function sidebarShown(app: RunningApp) {
  for (let tries = 0; tries < 5; ++tries) {
    if (await sidebarOpen(app)) return;
    await openSidebar(app).catch(() => undefined);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  expect(await sidebarOpen(app)).toBe(true);
}

/** The job running in the window's sidebar, and its run view once its row is opened. */
async function jobShown(app: RunningApp, jobId: string) {
  await sidebarShown(app);
  await waitRowStatus(app, jobId, 'running', 30000);
  await clickCss(app, `${rowCss(jobId)} .roduzazed-row-main`, `the row of ${jobId}`);
  await waitFor(`the run view of ${jobId}`, async () => (await runViewState(app)) === 'ring', 30000);
}

/** The chat the window's desk shows (its active row in the history) and the chats its history lists. */
const deskChats = (app: RunningApp) =>
  app.session.execute<{ active: string; listed: string[] }>(
    `const rows = [...document.querySelectorAll('[data-testid=history-dock] .history-row')];
     return { active: rows.find((row) => row.dataset.active === 'true')?.dataset.threadId ?? '', listed: rows.map((row) => row.dataset.threadId) };`,
  );

const folderName = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('.workspace-folder-name')?.textContent ?? '';`);

describe('a Roduzazed job a peer attaches', () => {
  it('opens a window on a folder no window shows and is shown there; in the folder a window shows it opens none', { timeout: 300000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'shop');
    const main = await app.session.windowHandle();
    expect(await app.session.windowHandles()).toEqual([main]);
    const desk = await waitFor('the desk chat in the history', async () => ((await deskChats(app)).active ? deskChats(app) : null), 30000);
    const kiosk = makeFolder(suite.home, 'kiosk', { 'menu.ts': 'export const price = 3;\n' });

    const first = await attach({ rootPath: kiosk, jobId: 'peer-kiosk-1', outcomeIntent: 'Price the kiosk menu.' });
    expect(first.status, JSON.stringify(first.body)).toBe(200);
    expect(first.body).toMatchObject({ ok: true, jobId: 'peer-kiosk-1', workspaceRoot: realpathSync(kiosk) });
    const handles = await waitFor('the coding window', async () => {
      const now = await app.session.windowHandles();
      return now.length === 2 ? now : null;
    });
    const coding = handles.find((handle) => handle !== main)!;
    await app.session.switchToWindow(coding);
    await waitFor('the coding window on the kiosk', async () => (await folderName(app)) === 'kiosk', 30000);
    await jobShown(app, 'peer-kiosk-1');
    await app.screenshot('roduzazed-peer-window-01-coding-window');

    // The first window kept its folder and its desk chat (the new window's desk, announced to every
    // window, is not taken for its own), and shows the next job of its folder without a new window.
    await app.session.switchToWindow(main);
    expect(await folderName(app)).toBe('shop');
    expect(await deskChats(app)).toEqual(desk);
    const second = await attach({ rootPath: suite.folder, jobId: 'peer-shop-1', outcomeIntent: 'Raise the total.' });
    expect(second.status, JSON.stringify(second.body)).toBe(200);
    expect(second.body.workspaceRoot).toBe(realpathSync(suite.folder));
    await jobShown(app, 'peer-shop-1');
    expect(await folderName(app)).toBe('shop');

    // A second job in the kiosk goes to its window too: still two windows.
    const third = await attach({ rootPath: kiosk, jobId: 'peer-kiosk-2', outcomeIntent: 'List the menu.' });
    expect(third.status, JSON.stringify(third.body)).toBe(200);
    expect((await app.session.windowHandles()).sort()).toEqual([...handles].sort());
    await app.session.switchToWindow(coding);
    await jobShown(app, 'peer-kiosk-2');
    expect(await folderName(app)).toBe('kiosk');
    await app.screenshot('roduzazed-peer-window-02-second-job');

    // After a restart the app has one window again, back on the folder opened last; a job attached
    // again in the other folder opens a window on that one, and is shown there.
    await app.stop();
    const restarted = await suite.start();
    const last = lastWorkspace(suite.home);
    const [backOn, other, jobId] = last === realpathSync(kiosk) ? ['kiosk', suite.folder, 'peer-shop-1'] : ['shop', kiosk, 'peer-kiosk-1'];
    await folderBack(restarted, backOn);
    const only = await restarted.session.windowHandle();
    const again = await attach({ rootPath: other, jobId, outcomeIntent: 'Carry on.' });
    expect(again.status, JSON.stringify(again.body)).toBe(200);
    const reopened = await waitFor('the window opened again', async () => (await restarted.session.windowHandles()).find((handle) => handle !== only));
    await restarted.session.switchToWindow(reopened);
    await waitFor('the window on the other folder', async () => (await folderName(restarted)) === (other === kiosk ? 'kiosk' : 'shop'), 30000);
    await jobShown(restarted, jobId);
    await restarted.session.switchToWindow(only);
    expect(await folderName(restarted)).toBe(backOn);
  });
});

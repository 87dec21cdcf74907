// A Roduzazed run's chat opened again after the run ended, by each road a person has, in the real
// window against the scripted provider on 127.0.0.1: from the sidebar's past runs, from the desk's
// "Past" tab, from the rail after docking it, after a reload and after an app restart. Each time the
// room is the run's: titled "Roduzazed", "Released" under its title, nothing to pause, its run
// folded to the end card with none of the driver's words below it.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, folderBack } from './harness/chatSteps';
import { deliveredReply, editReply, handOffReply, JobScripts } from './harness/jobScripts';
import {
  byTestId,
  clickCss,
  clickText,
  exists,
  openDesk,
  openSidebar,
  recordJobEvents,
  rowCss,
  startedJob,
  startFromDesk,
  waitHeard,
  waitRowStatus,
} from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const ORIGINAL = 'export const total = 1;\n';
const suite = chatSuite('till', { 'src/app.ts': ORIGINAL, 'README.md': '# Till\n' }, ['scripted-coder']);
const scripts = new JobScripts();
const HANDOFF = 'Set the total in src/app.ts to 2.';
const CODER = 'The total is 2 now.';
const SUMMARY = 'The total is two.';

interface RoomLook {
  title: string;
  subtitle: string;
  pause: boolean;
  viewState: string;
  /** What the room's transcript draws, in order: a session card as "card:‹status›", else the block's text. */
  blocks: string[];
}

/** What the room of the chat shows: its header, its run view and its transcript's blocks. */
function roomLook(app: RunningApp, threadId: string): Promise<RoomLook | null> {
  return app.session.execute<RoomLook | null>(
    `const room = document.querySelector('[data-testid=side-chat-float][data-room-id="' + arguments[0] + '"]');
     if (!room) return null;
     const feed = room.querySelector('.thread-feed-scroll');
     const blocks = feed ? [...feed.querySelectorAll('[data-testid=roduzazed-session-card], [data-testid=assistant-block], [data-testid=user-message], [data-testid=system-message]')]
       .filter((el) => !el.parentElement.closest('[data-testid=roduzazed-session-card], [data-testid=assistant-block], [data-testid=user-message], [data-testid=system-message]'))
       .map((el) => el.dataset.testid === 'roduzazed-session-card' ? 'card:' + (el.dataset.status ?? '') : el.innerText.trim().slice(0, 80)) : [];
     return {
       title: room.querySelector('.side-chat-title')?.innerText ?? '',
       subtitle: room.querySelector('.side-chat-subtitle')?.innerText ?? '',
       pause: room.querySelector('.side-chat-pause') !== null,
       viewState: room.querySelector('[data-testid=roduzazed-run-view]')?.dataset.viewState ?? '',
       blocks,
     };`,
    threadId,
  );
}

/** Waits until the room shows the ended run as its own, and says what it showed. */
async function waitReleasedRoom(app: RunningApp, threadId: string, road: string): Promise<RoomLook> {
  let last: RoomLook | null = null;
  try {
    return await waitFor(
      `the released room (${road})`,
      async () => {
        last = await roomLook(app, threadId);
        return last && last.subtitle === 'Released' && last.viewState === 'chat' && last.blocks.includes('card:done') ? last : null;
      },
      30000,
    );
  } finally {
    await app.screenshot(`roduzazed-reopen-${road}`);
    if (last) console.log(`${road}:`, JSON.stringify(last));
  }
}

/** The room of a run that ended: the run's, released, nothing below its end card but the person's own chat. */
function expectReleased(look: RoomLook): void {
  expect(look.title).toBe('Roduzazed');
  expect(look.subtitle).toBe('Released');
  expect(look.pause).toBe(false);
  expect(look.blocks[0]).toBe('card:done');
  expect(look.blocks.join('\n')).not.toContain(HANDOFF);
}

const room = (threadId: string) => `[data-testid=side-chat-float][data-room-id="${threadId}"]`;

describe('a Roduzazed run opened again after its end', () => {
  it('shows its room released by every road: past runs, the desk, the rail, a reload, a restart', { timeout: 300000 }, async () => {
    scripts.install(suite.provider);
    writeFileSync(join(suite.folder, 'src/app.ts'), ORIGINAL);
    let app = await suite.start();
    await openFolder(app, suite.folder, 'till');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);
    scripts.driver(handOffReply(['src/app.ts'], [], HANDOFF));
    scripts.coding(editReply('c_edit', 'src/app.ts', 'total = 1', 'total = 2'));
    scripts.coding(textReply(CODER));
    scripts.driver(deliveredReply(SUMMARY));
    await openDesk(app);
    await startFromDesk(app, 'Make the total two', { clarify: false });
    const job = await startedJob(app, []);
    await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === job.id);
    await openSidebar(app);
    await waitRowStatus(app, job.id, 'done', 30000);

    // From the sidebar's past runs.
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the finished run row');
    expectReleased(await waitReleasedRoom(app, job.threadId, '1-sidebar'));

    // Docked to the rail and floated again from its tab.
    await clickCss(app, `${room(job.threadId)} [aria-label="Dock to side rail"]`, 'dock to side rail');
    await waitFor('the room docked', async () => !(await exists(app, room(job.threadId))));
    await clickCss(app, `.dock-tab[data-room-id="${job.threadId}"]`, 'the rail tab');
    expectReleased(await waitReleasedRoom(app, job.threadId, '2-rail'));

    // Docked again, then opened from the desk's "Past" tab.
    await clickCss(app, `${room(job.threadId)} [aria-label="Dock to side rail"]`, 'dock to side rail');
    await waitFor('the room docked', async () => !(await exists(app, room(job.threadId))));
    await openDesk(app);
    await clickCss(app, byTestId('roduzazed-desk-tab-past'), 'the Past tab');
    const pastRow = `[data-testid=roduzazed-past-row][data-job-id="${job.id}"]`;
    await clickText(app, `${pastRow} button`, 'Open');
    // The desk stays over the window until the person closes it.
    if (await exists(app, byTestId('roduzazed-desk'))) await app.session.type(await app.session.find(`${pastRow} button`), '\uE00C');
    await waitFor('the desk closed', async () => !(await exists(app, byTestId('roduzazed-desk'))));
    expectReleased(await waitReleasedRoom(app, job.threadId, '3-desk'));

    // The window reloads: the room comes back as the run's.
    await app.session.execute('window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await app.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    expectReleased(await waitReleasedRoom(app, job.threadId, '4-reload'));

    // The app restarts on the same data home: the run is the threads' record now, its room still the run's.
    await app.stop();
    app = await suite.start();
    await folderBack(app, 'till');
    if (!(await exists(app, room(job.threadId)))) await clickCss(app, `.dock-tab[data-room-id="${job.threadId}"]`, 'the rail tab');
    expectReleased(await waitReleasedRoom(app, job.threadId, '5-restart'));
  });
});

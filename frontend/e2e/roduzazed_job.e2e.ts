// Roduzazed jobs in the real window, against the scripted provider on 127.0.0.1 playing the
// driver and the coding agent: a job started from the desk (its goal reviewed first), its wakes
// and coding turn streaming into the run view of its side chat, its edit applied to the project
// file without asking, its end; a second job paused mid-wake, still paused after the window
// reloads and after the app restarts (its coding threads keep its record, its seal the run), and
// resumed to its end; a run whose chat is opened only after its end shows it done and released,
// nothing of its last wake still working.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { makeFolder } from './harness/app';
import { connectEndpoint, folderBack, openFolder } from './harness/chatSteps';
import { deliveredReply, editReply, handOffReply, JobScripts, reviewReady, stalledReply } from './harness/jobScripts';
import {
  attribute,
  byTestId,
  clickCss,
  clickText,
  exists,
  heard,
  innerText,
  openDesk,
  openSidebar,
  recordJobEvents,
  rowCss,
  runViewState,
  sessionCards,
  sidebarOpen,
  sidebarRows,
  startedJob,
  startFromDesk,
  turnReplies,
  waitHeard,
  waitRowStatus,
} from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const ORIGINAL = 'export const total = 1;\nexport const name = "shop";\n';
const suite = chatSuite('shop', { 'src/app.ts': ORIGINAL, 'README.md': '# Shop\n' }, ['scripted-coder']);
const scripts = new JobScripts();
const appFile = () => readFileSync(join(suite.folder, 'src/app.ts'), 'utf8');

/** Opens a new side chat from "+" and reads its mode chip; `known` are the rooms open before. */
async function newSideChatChip(app: NonNullable<typeof suite.app>, known: string[]): Promise<{ room: string; chip: string }> {
  await clickCss(app, '.dock-add');
  await clickText(app, '.dock-menu-item', 'New side chat');
  return waitFor('the new side chat', async () => {
    const chips = await app.session.execute<{ room: string; chip: string }[]>(
      `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((panel) => ({ room: panel.dataset.roomId, chip: panel.querySelector('[data-testid=yolo-chip]')?.textContent ?? '' }));`,
    );
    return chips.find((entry) => !known.includes(entry.room) && entry.chip !== '') ?? null;
  });
}

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && suite.app) {
    console.log('provider roles:', JSON.stringify(suite.provider.requests.map((request) => request.role || (request.turn ? 'turn' : 'other'))));
    console.log('job events:', JSON.stringify((await heard(suite.app, 'vantor://roduzazed-finished').catch(() => [])).map((event) => event.payload.status)));
  }
});

describe('Roduzazed jobs in the window', () => {
  it('starts a job from the desk, shows its wakes and coding turn in the run view, applies its edit and ends it', { timeout: 240000 }, async () => {
    scripts.install(suite.provider);
    const app = await suite.start();
    await openFolder(app, suite.folder, 'shop');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);

    // The desk reviews the goal (the review says it is ready and sharpens it), then starts the job.
    scripts.queue('review', reviewReady('Set the total in src/app.ts to 2.'));
    scripts.driver(handOffReply(['src/app.ts'], [], 'Set the total in src/app.ts to 2.'));
    scripts.coding([{ gate: 'coding-speaks' }, ...editReply('c_edit', 'src/app.ts', 'total = 1', 'total = 2')]);
    scripts.coding(textReply('The total is 2 now. Nothing else changed.', { pieces: 6, pauseMs: 40 }));
    scripts.driver([{ gate: 'driver-closes' }, ...deliveredReply('The total is 2.')]);
    // The header button closes the sidebar (it opened by itself on the first start) and opens it again.
    await waitFor('the sidebar opened by itself', () => sidebarOpen(app));
    await clickCss(app, byTestId('roduzazed-sidebar-toggle'), 'the Roduzazed header button');
    await waitFor('the sidebar closed', async () => !(await sidebarOpen(app)));
    expect(await attribute(app, byTestId('roduzazed-sidebar-toggle'), 'title')).toBe('Open Roduzazed Autonomous');
    await openDesk(app);
    await app.screenshot('70-roduzazed-desk');
    await startFromDesk(app, 'Make the total two', { clarify: true });
    const job = await startedJob(app, []);
    expect(scripts.count('review')).toBe(1);
    expect(JSON.stringify(scripts.requests('review')[0].body.messages)).toContain('Make the total two');
    await waitFor('the desk closed', async () => !(await exists(app, byTestId('roduzazed-desk'))));
    await waitRowStatus(app, job.id, 'running');
    await app.screenshot('71-roduzazed-sidebar-running');

    // The run view of the job's side chat: the ring, then the coding agent's words. Opening it
    // raises no error on the page.
    await app.session.execute(`window.__pageErrors = []; window.addEventListener('error', (event) => window.__pageErrors.push(String(event.message)));`);
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the run row');
    await waitFor('the run view', async () => (await runViewState(app)) === 'ring', 30000);
    await scripts.waitFor('coding', 1);
    await app.screenshot('72-roduzazed-run-view-ring');
    suite.provider.release('coding-speaks');
    await waitFor('the coding agent speaking in the ring', async () => (await innerText(app, byTestId('roduzazed-speech'))).includes('Nothing else changed.'), 60000);
    await app.screenshot('73-roduzazed-run-view-speech');
    expect(await app.session.execute<string[]>('return window.__pageErrors;')).toEqual([]);

    // The edit was applied without asking: the window approved it for the job, no approval bar was shown.
    expect(appFile()).toBe(ORIGINAL.replace('total = 1', 'total = 2'));
    expect(await exists(app, '[data-testid=approval-row]')).toBe(false);
    // A job's coding turns have their edits approved for the job: the window is never asked.
    expect((await heard(app, 'vantor://host-turn-request')).filter((event) => event.payload.kind === 'host_turn_file_edit_approval')).toEqual([]);
    expect(await turnReplies(app)).toEqual([]);
    const afterEdit = scripts.requests('coding')[1].body;
    expect(JSON.stringify(afterEdit.messages)).not.toContain('User declined this file edit.');

    // While the job still holds the window, a chat the person opens asks before edits: only the
    // job's own coding chats are in YOLO.
    const duringJob = await newSideChatChip(app, [job.threadId]);
    expect(duringJob.chip).toBe('S');
    await app.screenshot('73-roduzazed-running-new-chat-safe');

    // The driver closes; the run view returns to the chat with the run's end card.
    suite.provider.release('driver-closes');
    const finished = await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === job.id);
    expect(finished.status).toBe('done');
    await waitFor('the chat view', async () => (await runViewState(app)) === 'chat', 30000);
    await waitFor('the end card', async () => (await app.session.texts(byTestId('roduzazed-session-card'))).some((text) => text.includes('COMPLETED')), 30000);
    await app.screenshot('74-roduzazed-run-done');
    // Nor did the run view's turn from the ring to the chat raise an error on the page.
    expect(await app.session.execute<string[]>('return window.__pageErrors;')).toEqual([]);
    // The finished run's room says so: released, nothing to pause, and the job's YOLO is over: a
    // chat opened now asks before edits, as every chat did before the job.
    const room = `[data-testid=side-chat-float][data-room-id="${job.threadId}"]`;
    await waitFor('the released room', async () => (await innerText(app, `${room} .side-chat-subtitle`)) === 'Released', 30000);
    expect(await exists(app, `${room} .side-chat-pause`)).toBe(false);
    expect(await innerText(app, room)).not.toMatch(/Working|Autonomous mode/);
    expect(await exists(app, `${room} [data-testid=live-indicator]`)).toBe(false);
    // The person's own switch turns that chat alone to YOLO: a chat opened next still asks.
    const during = `[data-testid=side-chat-float][data-room-id="${duringJob.room}"]`;
    await clickCss(app, `${during} [data-testid=yolo-chip]`, 'the side chat\'s mode chip');
    await waitFor('the chat in YOLO', async () => (await innerText(app, `${during} [data-testid=yolo-chip]`)) === 'Y');
    const freshChip = await newSideChatChip(app, [job.threadId, duringJob.room]);
    expect(freshChip.chip).toBe('S');
    await app.screenshot('74-roduzazed-run-done-new-chat-safe');
    // The extra chat goes to the archive, so the rail holds what the next case expects.
    // (its panel may sit under the newer one: the button is pressed as the keyboard would)
    await app.session.execute(`document.querySelector(arguments[0])?.click();`, `${during} [aria-label=Archive]`);
    await waitFor('the archived chat gone', async () => !(await exists(app, during)), 30000);
    expect(scripts.count('driver')).toBe(2);
    // The job runs toward the reviewed goal, not the draft.
    expect(JSON.stringify(scripts.requests('driver')[0].body.messages)).toContain('Set the total in src/app.ts to 2.');
    const row = (await sidebarRows(app)).find((entry) => entry.id === job.id);
    expect(row?.status).toBe('done');
    expect(row?.text).toContain('Set the total in src/app.ts to 2.');

    // Another folder opened after the job: its desk starts in SAFE.
    const depot = makeFolder(suite.home, 'depot', { 'src/main.ts': 'export const depot = 1;\n' });
    app.answerNextDialog(depot);
    await clickCss(app, '[data-testid=workspace-folder-button]', 'Change');
    await waitFor('the other folder', () => app.session.findByText('.workspace-folder-name', 'depot'), 30000);
    const deskChip = () =>
      app.session.execute<string>(
        `return document.querySelector('[data-testid=desk-chat] [data-testid=yolo-chip]')?.textContent ?? '';`,
      );
    await waitFor('the desk chat of the other folder', async () => (await deskChip()) !== '');
    expect(await deskChip()).toBe('SAFE');
    await app.screenshot('75-roduzazed-after-job-other-folder-safe');
    // Back on the job's folder for the next case.
    app.answerNextDialog(suite.folder);
    await clickCss(app, '[data-testid=workspace-folder-button]', 'Change');
    await waitFor('the job\'s folder again', () => app.session.findByText('.workspace-folder-name', 'shop'), 30000);
  });

  it('pauses a job mid-wake, keeps it paused across a reload and an app restart, and resumes it to its end', { timeout: 300000 }, async () => {
    scripts.reset().install(suite.provider);
    writeFileSync(join(suite.folder, 'src/app.ts'), ORIGINAL);
    let app = await suite.start();
    await folderBack(app, 'shop');
    await recordJobEvents(app);
    // The run of the first test, finished before that app quit, is listed with its goal.
    await openSidebar(app);
    const earlier = await waitFor('the finished run after the restart', async () => (await sidebarRows(app)).find((row) => row.status === 'done'), 30000);
    expect(earlier.text).toContain('Set the total in src/app.ts to 2.');

    // A wake that is still thinking when the user pauses the job.
    scripts.driver(stalledReply('Weighing the next step'));
    await openDesk(app);
    await startFromDesk(app, 'Rename the shop to store', { clarify: false });
    const job = await startedJob(app, []);
    await scripts.waitFor('driver', 1);
    expect(scripts.count('review')).toBe(0);
    await waitRowStatus(app, job.id, 'running');
    await clickCss(app, `${rowCss(job.id)} ${byTestId('roduzazed-pause')}`, 'the pause button');
    const paused = await waitHeard(app, 'vantor://roduzazed-paused', (payload) => payload.jobId === job.id);
    expect(paused.hasSeal).toBe(true);
    await waitRowStatus(app, job.id, 'paused');
    expect(await innerText(app, rowCss(job.id))).toContain('Paused by you.');
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the paused run row');
    await waitFor('the paused ring with its resume button', () => exists(app, byTestId('roduzazed-ring-resume')), 30000);
    await app.screenshot('75-roduzazed-paused');
    // The paused room says it is paused, offers no pause, and its tab names its goal beside the
    // finished run's tab.
    const pausedRoom = `[data-testid=side-chat-float][data-room-id="${job.threadId}"]`;
    expect(await innerText(app, `${pausedRoom} .side-chat-subtitle`)).toBe('Paused');
    expect(await exists(app, `${pausedRoom} .side-chat-pause`)).toBe(false);
    expect(await innerText(app, byTestId('roduzazed-ticker'))).toBe('Paused');
    const tabs = await app.session.texts('.dock-tab-title');
    expect(tabs).toContain('Roduzazed · Rename the shop to store · paused');
    expect(new Set(tabs).size).toBe(tabs.length);
    // "New Autonomous Goal" opens the desk on its goal box while a job is held.
    await openDesk(app);
    await waitFor('the goal box', () => exists(app, byTestId('roduzazed-desk-goal')));
    expect(await attribute(app, byTestId('roduzazed-desk'), 'data-tab')).toBe('run');
    await app.screenshot('75-roduzazed-new-goal-while-paused');
    await app.session.type(await app.session.find(byTestId('roduzazed-desk-goal')), '\uE00C');
    await waitFor('the desk closed', async () => !(await exists(app, byTestId('roduzazed-desk'))));
    expect(appFile()).toBe(ORIGINAL);

    // The window reloads: the paused job is listed again from the core, with its resume button.
    await app.session.execute('window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await app.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await recordJobEvents(app);
    await openSidebar(app);
    await waitRowStatus(app, job.id, 'paused', 30000);
    await waitFor('the finished run after the reload', async () => (await sidebarRows(app)).some((row) => row.status === 'done'), 30000);
    await app.screenshot('76-roduzazed-paused-after-reload');

    // The app restarts on the same data home: the core holds only the job's seal, and the window
    // finds the job again through its coding threads.
    await app.stop();
    app = await suite.start();
    await folderBack(app, 'shop');
    await recordJobEvents(app);
    await openSidebar(app);
    await waitRowStatus(app, job.id, 'paused', 30000);
    // Paused by the user before the app quit: still paused by the user, with its goal.
    expect(await innerText(app, rowCss(job.id))).toContain('Paused by you.');
    expect(await innerText(app, rowCss(job.id))).toContain('Rename the shop to store');
    await app.screenshot('76-roduzazed-paused-after-restart');

    // Resumed: the stopped wake is asked again; the driver hands the rename to the coding agent and closes.
    scripts.driver(handOffReply(['src/app.ts'], [], 'Rename the shop to store in src/app.ts.'));
    scripts.coding(editReply('c_rename', 'src/app.ts', 'name = "shop"', 'name = "store"'));
    scripts.coding(textReply('The shop is called store now.'));
    scripts.driver(deliveredReply('The shop is called store.'));
    await clickCss(app, `${rowCss(job.id)} ${byTestId('roduzazed-resume')}`, 'the resume button');
    await waitRowStatus(app, job.id, 'running', 30000).catch(() => null);
    const finished = await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === job.id, 90000);
    expect(finished.status).toBe('done');
    expect(appFile()).toBe(ORIGINAL.replace('name = "shop"', 'name = "store"'));
    expect(scripts.count('driver')).toBe(3);
    await waitRowStatus(app, job.id, 'done', 30000);
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the finished run row');
    await waitFor('the end card', async () => (await sessionCards(app)).some((card) => card.jobId === job.id && card.status === 'done'), 30000);
    await app.screenshot('77-roduzazed-resumed-done');
  });
  it('shows a run whose chat is opened after its end as done, with nothing of its last wake still working', { timeout: 240000 }, async () => {
    scripts.reset().install(suite.provider);
    writeFileSync(join(suite.folder, 'src/app.ts'), ORIGINAL);
    const app = await suite.start();
    await folderBack(app, 'shop');
    await recordJobEvents(app);
    scripts.driver(handOffReply(['src/app.ts'], [], 'Set the total in src/app.ts to 2.'));
    scripts.coding(editReply('c_edit_late', 'src/app.ts', 'total = 1', 'total = 2'));
    scripts.coding(textReply('The total is 2 now.'));
    scripts.driver(deliveredReply('The total is 2.'));
    await openDesk(app);
    await startFromDesk(app, 'Make the total two again', { clarify: false });
    const job = await startedJob(app, []);
    await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === job.id);

    // Its chat, opened from the finished run's row, says the run completed and nothing runs in it:
    // the room is the run's, released, its run folded to the end card (the wakes' words not shown).
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the finished run row');
    const room = `[data-testid=side-chat-float][data-room-id="${job.threadId}"]`;
    await waitFor('the end card', async () => (await innerText(app, room)).includes('COMPLETED'), 30000);
    await waitFor('the released room', async () => (await innerText(app, `${room} .side-chat-subtitle`)) === 'Released', 30000);
    expect(await runViewState(app)).toBe('chat');
    expect(await innerText(app, room)).not.toContain('Set the total in src/app.ts to 2.');
    for (let look = 0; look < 5; look += 1) {
      expect(await innerText(app, room)).not.toMatch(/Working/);
      await new Promise((resolve) => setTimeout(resolve, 400));
    }
    await app.screenshot('76-roduzazed-run-opened-after-its-end');
  });
});

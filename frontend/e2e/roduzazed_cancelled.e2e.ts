// A Roduzazed job cancelled from the sidebar, in the real window against the scripted provider on
// 127.0.0.1 playing the driver and the coding agent: it ends cancelled everywhere the window lists it,
// the sidebar's past runs and the desk's Past tab as its chat's card, and still after a reload and a
// restart; a job that finished beside it still reads completed. A paused run's age counts from when it
// was paused, not from the app's start: eleven minutes after the pause, a restart reads "11 min ago".
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, folderBack, openFolder, openOrFindFolder } from './harness/chatSteps';
import { deliveredReply, handOffReply, JobScripts, stalledReply } from './harness/jobScripts';
import {
  byTestId,
  clickCss,
  exists,
  openDesk,
  openSidebar,
  recordJobEvents,
  rowControl,
  rowCss,
  sessionCards,
  sidebarOpen,
  sidebarRows,
  startedJob,
  startFromDesk,
  waitHeard,
  waitRowStatus,
} from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('kiosk', { 'src/till.ts': 'export const till = 1;\n', 'README.md': '# Kiosk\n' }, ['scripted-coder']);
const scripts = new JobScripts();

/** The desk's Past tab: each row's job, status and shown status word. */
async function pastTab(app: RunningApp): Promise<{ id: string; status: string; word: string; text: string }[]> {
  await openDesk(app);
  await clickCss(app, byTestId('roduzazed-desk-tab-past'), 'the Past tab');
  await waitFor('the past rows', () => exists(app, byTestId('roduzazed-past-row')), 20000);
  const rows = await app.session.execute<{ id: string; status: string; word: string; text: string }[]>(
    `return Array.from(document.querySelectorAll('[data-testid="roduzazed-past-row"]')).map((row) => ({
       id: row.dataset.jobId ?? '', status: row.dataset.status ?? '', word: row.querySelector('.roduzazed-status')?.textContent ?? '', text: row.innerText }));`,
  );
  await app.session.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
  await waitFor('the desk closed', async () => !(await exists(app, byTestId('roduzazed-desk'))));
  return rows;
}

/**
 * The sidebar open. A page just loaded may open it by itself meanwhile (once per load), which a press
 * of the header button then closes: pressed again until it stays open.
 */
async function sidebarShown(app: RunningApp) {
  for (let tries = 0; tries < 5; ++tries) {
    if (await sidebarOpen(app)) return;
    await openSidebar(app).catch(() => undefined);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  await waitFor('the Roduzazed sidebar open', () => sidebarOpen(app), 10000);
}

/** How the window lists the two runs: the sidebar's status words and the desk's Past rows. */
async function expectListed(app: RunningApp, cancelled: string, finished: string, when: string) {
  await sidebarShown(app);
  const rows = await waitFor(`both runs in the sidebar ${when}`, async () => {
    const found = await sidebarRows(app);
    return found.some((row) => row.id === cancelled) && found.some((row) => row.id === finished) ? found : null;
  }, 30000);
  const gone = rows.find((row) => row.id === cancelled)!;
  expect(gone.status, when).toBe('cancelled');
  expect(gone.text, when).toContain('Cancelled');
  expect(gone.text, when).not.toContain('Completed');
  expect(rows.find((row) => row.id === finished)!.text, when).toContain('Completed');
  const past = await pastTab(app);
  const pastGone = past.find((row) => row.id === cancelled);
  expect(pastGone?.status, when).toBe('cancelled');
  expect(pastGone?.word, when).toBe('Cancelled');
  expect(past.find((row) => row.id === finished)?.word, when).toBe('Done');
}

/** A cancelled run's card says it was cancelled, in the window's words, never the core's stored "Task Ready to Begin". */
function expectToldCancelled(card: { text: string }, when: string) {
  expect(card.text, when).toContain('Roduzazed run cancelled.');
  expect(card.text, when).not.toContain('Task Ready to Begin');
  expect(card.text, when).not.toContain('Task complete');
}

describe('a cancelled Roduzazed job', () => {
  it('is listed cancelled in the past runs and on the desk, as its card says, after a reload and a restart too', { timeout: 300000 }, async () => {
    scripts.install(suite.provider);
    let app = await suite.start();
    await openFolder(app, suite.folder, 'kiosk');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);

    // One run finishes.
    scripts.driver(handOffReply(['src/till.ts'], [], 'Read the till.'));
    scripts.coding(textReply('The till holds 1.'));
    scripts.driver(deliveredReply('The till holds 1.'));
    await openDesk(app);
    await startFromDesk(app, 'Read the till', { clarify: false });
    const finished = await startedJob(app, []);
    expect((await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === finished.id, 90000)).status).toBe('done');

    // A second is cancelled while its driver thinks.
    scripts.driver(stalledReply('Weighing the till'));
    await openDesk(app);
    await startFromDesk(app, 'Empty the till', { clarify: false });
    const job = await startedJob(app, [finished.id]);
    await waitRowStatus(app, job.id, 'running', 60000);
    await clickCss(app, rowControl(job.id, 'roduzazed-cancel'), 'Cancel on the running job');
    expect((await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === job.id, 60000)).status).toBe('cancelled');
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the cancelled run');
    expectToldCancelled(await waitFor('the cancelled card', async () => (await sessionCards(app)).find((card) => card.jobId === job.id && card.text.includes('CANCELLED')), 30000), 'once cancelled');
    await expectListed(app, job.id, finished.id, 'once cancelled');
    await app.screenshot('roduzazed-cancelled-01-listed');

    await app.session.execute('location.reload(); return true;');
    await folderBack(app, 'kiosk');
    await expectListed(app, job.id, finished.id, 'after a reload');

    await app.stop();
    app = await suite.start();
    await folderBack(app, 'kiosk');
    await expectListed(app, job.id, finished.id, 'after a restart');
    await clickCss(app, `${rowCss(job.id)} .roduzazed-row-main`, 'the cancelled run after the restart');
    expectToldCancelled(await waitFor('the cancelled card after the restart', async () => (await sessionCards(app)).find((card) => card.jobId === job.id && card.text.includes('CANCELLED')), 30000), 'after a restart');
    await app.screenshot('roduzazed-cancelled-02-after-restart');
  });

  it('is listed with the age of its pause after a restart, as many minutes ago as it was paused', { timeout: 240000 }, async () => {
    scripts.reset().install(suite.provider);
    let app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'kiosk');
    const seen = await waitFor('the composer or the start view', async () =>
      (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
    20000);
    if (seen === 'start') await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);
    const known = (await sidebarRows(app)).map((row) => row.id);
    // One run finishes, one is paused.
    scripts.driver(handOffReply(['src/till.ts'], [], 'Read the till again.'));
    scripts.coding(textReply('The till still holds 1.'));
    scripts.driver(deliveredReply('The till still holds 1.'));
    await openDesk(app);
    await startFromDesk(app, 'Read the till again', { clarify: false });
    const done = await startedJob(app, known);
    expect((await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === done.id, 90000)).status).toBe('done');
    known.push(done.id);
    scripts.driver(stalledReply('Counting the coins'));
    await openDesk(app);
    await startFromDesk(app, 'Count the coins', { clarify: false });
    const job = await startedJob(app, known);
    await waitRowStatus(app, job.id, 'running', 60000);
    await clickCss(app, rowControl(job.id, 'roduzazed-pause'), 'Pause on the running job');
    await waitRowStatus(app, job.id, 'paused', 60000);
    await app.stop();

    // Eleven minutes pass before the next start: every time the store keeps is moved back by as much.
    const brains = join(suite.home.env.XDG_CACHE_HOME, 'Quorvex', 'WorkspaceBrain');
    const store = join(brains, readdirSync(brains).find((name) => name.startsWith('kiosk-'))!, 'workspace-history.sqlite');
    const shift = 11 * 60 * 1000;
    const sql = (statement: string) => execFileSync('sqlite3', [store, statement], { encoding: 'utf8' });
    const rows = sql(`SELECT id, metadata_json FROM threads WHERE json_extract(metadata_json, '$.roduzazedJobId') IN ('${job.id}', '${done.id}');`).trim().split('\n');
    expect(rows.length).toBeGreaterThan(0);
    for (const line of rows) {
      const id = line.slice(0, line.indexOf('|'));
      const metadata = JSON.parse(line.slice(line.indexOf('|') + 1));
      const run = metadata.roduzazedRun ?? {};
      for (const key of Object.keys(run)) if (/AtMs$|_at_ms$/.test(key) && typeof run[key] === 'number') run[key] -= shift;
      sql(`UPDATE threads SET metadata_json = '${JSON.stringify(metadata).replace(/'/g, "''")}' WHERE id = '${id}';`);
    }
    for (const table of ['threads', 'turns']) {
      for (const column of table === 'threads' ? ['created_at', 'updated_at'] : ['started_at', 'completed_at']) {
        sql(`UPDATE ${table} SET ${column} = strftime('%Y-%m-%dT%H:%M:%fZ', ${column}, '-11 minutes') WHERE ${column} IS NOT NULL AND ${column} <> '';`);
      }
    }

    app = await suite.start();
    await folderBack(app, 'kiosk');
    await sidebarShown(app);
    const row = await waitRowStatus(app, job.id, 'paused', 30000);
    expect(row.text).toMatch(/Paused · 1[012] min ago/);
    const finished = await waitFor('the finished run listed', async () => (await sidebarRows(app)).find((entry) => entry.id === done.id), 30000);
    expect(finished.text).toMatch(/1[012] min ago/);
    const past = await pastTab(app);
    expect(past.find((entry) => entry.id === done.id)?.text).toMatch(/1[012]m|1[012] min/);
    await app.screenshot('roduzazed-cancelled-03-paused-age-after-restart');
  });
});


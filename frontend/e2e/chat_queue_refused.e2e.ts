// A queued message whose start the core refuses, in the real window against the scripted provider on
// 127.0.0.1: while a designer run's Coder turn works in the chat, the user queues another
// "@designer …" brief. When the Coder's turn ends the queue sends it, and the core refuses it (the
// chat's designer run is still live): the message is back at the head of the queue, saying "Not
// sent:" and why, and no second run starts; after a reload of the window it is queued again, refused
// again for the same reason, never lost; once the first run has signed off, "Send now" starts it.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, send } from './harness/chatSteps';
import { challengeReply, JobScripts, signOffReply } from './harness/jobScripts';
import { heard, recordJobEvents, waitHeard } from './harness/roduzazedSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('pricing', { 'README.md': '# Pricing\n', 'index.html': '<h1>Prices</h1>\n' }, ['scripted-coder']);
const scripts = new JobScripts();

const FIRST = 'Build a calm pricing page.';
const SECOND = 'Now a calm checkout page.';

const queuedRows = (app: RunningApp) => app.session.texts('[data-testid=desk-chat] [data-testid=queued-row]');
const refusals = (app: RunningApp) => app.session.texts('[data-testid=desk-chat] [data-testid=queued-refusal]');

async function reload(app: RunningApp): Promise<void> {
  await app.session.execute('window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await app.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=composer-input]'), 30000);
}

describe('a queued message the core refuses to start', () => {
  it('waits at the head of its queue saying why, through a reload, and goes once the cause is gone', { timeout: 240000 }, async () => {
    scripts.install(suite.provider);
    const app = await suite.start();
    await openFolder(app, suite.folder, 'pricing');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);

    // The first run: one challenge, whose Coder turn works until released, then a sign-off held back too.
    scripts.designer(challengeReply('One primary action per view.', 'Keep one call to action.'));
    scripts.coding([{ gate: 'coder' }, { text: 'Shipped one call to action.' }]);
    scripts.designer([{ gate: 'sign-off' }, ...signOffReply('One calm pricing page.')]);
    await send(app, `@designer ${FIRST}`);
    const first = await waitHeard(app, 'vantor://designer-started');
    expect(first.briefing).toBe(FIRST);
    await waitFor('the Coder at work in the chat', async () => scripts.requests('coding').length > 0, 60000);

    // The second brief is queued behind the Coder's turn; when that turn ends the core refuses it.
    await send(app, `@designer ${SECOND}`);
    await waitFor('the queued brief', async () => (await queuedRows(app)).some((row) => row.includes(SECOND)), 30000);
    suite.provider.release('coder');
    const refused = await waitFor('the refusal', async () => (await refusals(app))[0] || null, 60000);
    expect(refused).toBe(`Not sent: This chat already has a live job (${first.jobId}).`);
    expect((await queuedRows(app)).map((row) => row.includes(SECOND))).toEqual([true]);
    expect((await heard(app, 'vantor://designer-started')).map((event) => event.payload.briefing)).toEqual([FIRST]);
    await app.screenshot('queue-refused-01-not-sent');

    // A reload takes the queue back from the chat's kept queue: queued again, refused again, not lost.
    await reload(app);
    await recordJobEvents(app);
    const again = await waitFor('the refusal after the reload', async () => (await refusals(app))[0] || null, 60000);
    expect(again).toBe(refused);
    expect((await queuedRows(app)).map((row) => row.includes(SECOND))).toEqual([true]);
    await app.screenshot('queue-refused-02-after-reload');

    // The first run signs off; the waiting brief goes when the user sends it now, and starts its own run.
    scripts.designer(signOffReply('One calm checkout page.'));
    suite.provider.release('sign-off');
    const finished = await waitHeard(app, 'vantor://designer-finished', (payload) => payload.jobId === first.jobId, 90000);
    expect(finished.status).toBe('done');
    expect(await refusals(app)).toEqual([refused]);
    await app.session.execute(`[...document.querySelectorAll('[data-testid=desk-chat] [data-testid=queued-row] button')].find((button) => button.textContent === 'Send now').click();`);
    const second = await waitHeard(app, 'vantor://designer-started', (payload) => payload.briefing === SECOND, 60000);
    expect(second.jobId).not.toBe(first.jobId);
    await waitFor('the queue empty', async () => (await queuedRows(app)).length === 0, 30000);
    await app.screenshot('queue-refused-03-sent');
  });
});

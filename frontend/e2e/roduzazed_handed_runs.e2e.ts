// Chats handed to the Roduzazed from the command line (`quorvex handle`), in the real window against
// the scripted provider on 127.0.0.1: a handle whose job never gets under way fails with its reason
// and shows in the sidebar as held with that reason; a handle that works is listed while it runs,
// the sidebar's Cancel stops it and it reads cancelled; after a reload and after a restart the
// handed chat, titled from the request, still shows its request and how its run ended; and a chat
// taken over from its composer keeps its cards across a reload.
import { spawn } from 'node:child_process';
import { describe, expect, it } from 'vitest';

import { appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, folderBack, openFolder, send } from './harness/chatSteps';
import { createsReceipts, JobScripts, stalledReply } from './harness/jobScripts';
import { byTestId, clickCss, exists, heard, innerText, recordJobEvents, rowControl, rowCss, sessionCards, waitHeard } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('storefront', { 'README.md': '# Storefront\n', 'src/cart.css': '.cart { color: red; }\n' }, ['scripted-coder']);
const scripts = new JobScripts();
const REQUEST = 'Tidy the styles of the cart page';

/** `quorvex <args…>` run as a person runs it beside the app, on the app's data home. */
function quorvex(args: string[]): Promise<{ code: number | null; out: string; err: string }> {
  return new Promise((resolve) => {
    const child = spawn(appBinary, args, { env: { ...process.env, ...suite.home.env }, cwd: suite.folder, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('close', (code) => resolve({ code, out, err }));
  });
}

/** The Lite job the core listed for the chat `threadId`. */
function jobOfChat(app: RunningApp, threadId: string): Promise<string> {
  return waitFor('the job of the handed chat', async () => {
    for (const event of (await heard(app, 'vantor://roduzazed-changed')).reverse()) {
      const job = ((event.payload.jobs ?? []) as { id: string; threadId?: string }[]).find((entry) => entry.threadId === threadId);
      if (job) return job.id;
    }
    return null;
  });
}

/** Opens a chat of the folder from the history dock. */
async function openChat(app: RunningApp, threadId: string): Promise<void> {
  const row = `[data-testid=history-dock] .history-row[data-thread-id="${threadId}"]`;
  await waitFor('the handed chat listed', () => exists(app, row), 30000);
  await clickCss(app, `${row} .history-row-main`, 'the handed chat');
}

describe('Chats handed over from the command line', () => {
  it('shows a failed handle as held with its reason, lists and cancels a working one, and keeps its cards across a reload and a restart', { timeout: 240000 }, async () => {
    scripts.install(suite.provider);
    let app = await suite.start();
    await openFolder(app, suite.folder, 'storefront');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);

    // A model that answers the job's intent call with text alone: the job never gets under way.
    scripts.choose('lite_intent', () => textReply('I would tidy the styles.'));
    const failed = await quorvex(['handle', 'Fix the cart total', '--folder', suite.folder]);
    expect(failed.code).toBe(1);
    const reason = failed.err.trim().replace(/^✖\s*/, '');
    expect(reason).toMatch(/^Paused\./);
    expect(reason).not.toMatch(/vantor/i);
    // In a person's words, not the reply parser's.
    expect(reason).toContain("The provider's answer was not the reply this step asks for, so it could not be read. Try again, or pick another model.");
    expect(reason).not.toMatch(/structured output|missing field|decoding|exception|bytes\)/);
    const held = await waitHeard(app, 'vantor://roduzazed-lite-finished', (payload) => payload.status === 'paused');
    await waitFor('the held run in the sidebar', () => exists(app, rowCss(held.jobId)), 30000);
    expect(held.summary).toBe(reason);
    expect(await innerText(app, rowCss(held.jobId))).toContain(held.summary);
    expect(await innerText(app, rowCss(held.jobId))).toContain('Paused');
    await app.screenshot('90-handle-failed-held');
    await clickCss(app, rowControl(held.jobId, 'roduzazed-cancel'), 'Cancel on the held run');
    await waitHeard(app, 'vantor://roduzazed-lite-finished', (payload) => payload.jobId === held.jobId && payload.status === 'cancelled');
    await waitFor('the held run gone from the sidebar', async () => !(await exists(app, rowCss(held.jobId))), 30000);

    // A handle that works: the job is under way, its coding turn still running.
    scripts.choose('lite_intent', null);
    scripts.queue('lite_proxy', textReply('Tidy the cart styles.'));
    scripts.choose('coding', () => stalledReply('Tidying the cart styles'));
    const handed = await quorvex(['handle', REQUEST, '--folder', suite.folder]);
    expect(handed.code, handed.err).toBe(0);
    const chat = /Chat {4}(\S+)/.exec(handed.out)?.[1] ?? '';
    expect(chat).not.toBe('');
    const job = await jobOfChat(app, chat);
    await waitFor('the running handed run in the sidebar', async () => (await exists(app, rowCss(job))) && (await innerText(app, rowCss(job))).includes('Running'), 30000);
    expect(await exists(app, rowControl(job, 'roduzazed-cancel'))).toBe(true);
    await scripts.waitFor('coding', 1);
    await app.screenshot('91-handled-run-listed');

    // Cancel from the sidebar: the job's turn stops and the run ends cancelled.
    await clickCss(app, rowControl(job, 'roduzazed-cancel'), 'Cancel on the handed run');
    await waitHeard(app, 'vantor://roduzazed-lite-finished', (payload) => payload.jobId === job && payload.status === 'cancelled');
    await waitFor('the run gone from the sidebar', async () => !(await exists(app, rowCss(job))), 30000);
    await app.screenshot('92-handled-run-cancelled');

    // After a reload the handed chat, titled from the request, shows the request and the end.
    await app.session.execute('location.reload(); return true;');
    await openChat(app, chat);
    const title = await innerText(app, `[data-testid=history-dock] .history-row[data-thread-id="${chat}"] .history-row-title`);
    expect(title).toBe(REQUEST);
    const readCards = async () => (await sessionCards(app)).filter((card) => card.jobId === job);
    let cards = await waitFor('the handed chat with its cards', async () => {
      const found = await readCards();
      return found.length === 2 ? found : null;
    }, 30000);
    expect(cards.map((card) => card.status)).toEqual(['started', 'cancelled']);
    expect(cards[0].text).toContain(REQUEST);
    expect(cards[0].text).not.toMatch(/WORKING/);
    expect(cards[1].text).toContain('CANCELLED');
    expect(cards[1].text).not.toMatch(/WORKING|COMPLETED/);
    await app.screenshot('93-handed-chat-after-reload');

    // And after a restart of the app.
    await app.stop();
    app = await suite.start();
    await openChat(app, chat);
    cards = await waitFor('the handed chat with its cards after the restart', async () => {
      const found = await readCards();
      return found.length === 2 ? found : null;
    }, 30000);
    expect(cards.map((card) => card.status)).toEqual(['started', 'cancelled']);
    expect(cards[0].text).toContain(REQUEST);
    expect(cards[1].text).toContain('CANCELLED');
    expect(await exists(app, byTestId('roduzazed-cancel'))).toBe(false);
    await app.screenshot('94-handed-chat-after-restart');
  });

  it('keeps the cards of a chat takeover in the chat after a reload: its request above, how it ended below', { timeout: 180000 }, async () => {
    scripts.reset().install(suite.provider);
    scripts.choose('coding', createsReceipts('# Handback\n\nThe readme is tidy.\n'));
    scripts.queue('lite_proxy', textReply('Tidy the readme.'));
    const app = await suite.start();
    await folderBack(app, 'storefront');
    await recordJobEvents(app);
    await send(app, 'Tidy the readme @roduzazed');
    const started = await waitFor('the start card of the takeover', async () => (await sessionCards(app)).find((card) => card.status === 'started' && card.text.includes('Tidy the readme')), 30000);
    const finished = await waitHeard(app, 'vantor://roduzazed-lite-finished', (payload) => payload.jobId === started.jobId, 90000);
    expect(finished.status).toBe('done');
    const cardsOfRun = async () => (await sessionCards(app)).filter((card) => card.jobId === started.jobId);
    await waitFor('the handback card', async () => (await cardsOfRun()).some((card) => card.status === 'done'), 30000);
    await app.screenshot('95-takeover-handed-back');

    await app.session.execute('location.reload(); return true;');
    const cards = await waitFor('the cards of the takeover after the reload', async () => {
      const found = await cardsOfRun();
      return found.length === 2 ? found : null;
    }, 30000);
    expect(cards.map((card) => card.status)).toEqual(['started', 'done']);
    expect(cards[0].text).toContain('Tidy the readme');
    expect(cards[0].text).toContain('STARTED');
    expect(cards[1].text).toContain('COMPLETED');
    expect(cards[1].text).toContain('The receipt covers it.');
    expect((await sessionCards(app)).map((card) => card.text).join('\n')).not.toMatch(/WORKING/);
    await app.screenshot('96-takeover-cards-after-reload');
  });
});

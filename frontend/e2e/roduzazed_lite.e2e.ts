// A chat taken over by Roduzazed Lite and a designer run, in the real window against the scripted
// provider on 127.0.0.1: "@roduzazed …" in the composer starts Lite, the composer interjects while
// the chat's coding turn runs (cutting it with "Now"), the handback card and its receipt on disk;
// a second takeover ended with "Take control"; then "@designer …" runs a design fight to its
// sign-off and writes design-system.md.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, feedText, folderBack, openFolder, send } from './harness/chatSteps';
import { challengeReply, createReply, createsReceipts, interjectAnswer, JobScripts, sideReply, signOffReply, stalledReply } from './harness/jobScripts';
import { attribute, byTestId, clickCss, exists, heard, recordJobEvents, sessionCards, waitHeard } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('greeter', { 'README.md': '# Greeter\n', 'src/index.ts': 'export {};\n' }, ['scripted-coder']);
const scripts = new JobScripts();
const RECEIPT = '# Handback\n\nThe greeting lives in greeting.txt.\n';

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && suite.app) {
    console.log('provider roles:', JSON.stringify(suite.provider.requests.map((request) => request.role || (request.turn ? 'turn' : 'other'))));
  }
});

const placeholder = (app: RunningApp) => attribute(app, byTestId('composer-input'), 'placeholder');
const receipts = () => {
  const dir = join(suite.folder, '_RoduzazedHandback');
  return existsSync(dir) ? readdirSync(dir) : [];
};

/** Types into the composer without sending. */
async function typeInComposer(app: RunningApp, text: string): Promise<void> {
  const box = await waitFor('the composer', () => app.session.find(byTestId('composer-input')).catch(() => null));
  await app.session.click(box);
  await app.session.type(box, text);
}

describe('Roduzazed Lite and the designer in a chat', () => {
  it('takes a chat over with Lite, takes an interjection mid-turn, hands back with its receipt, and gives control back on request', { timeout: 240000 }, async () => {
    scripts.install(suite.provider);
    const app = await suite.start();
    await openFolder(app, suite.folder, 'greeter');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    await recordJobEvents(app);

    // The proxy's first turn asks for the greeting; the coding turn is still working when the user interjects.
    scripts.queue('lite_proxy', textReply('Add a greeting file.'));
    let codingTurns = 0;
    const receiptWriter = createsReceipts(RECEIPT, () => createReply('c_greeting', 'greeting.txt', 'Hello!\n'));
    scripts.choose('coding', (body) => (++codingTurns === 1 ? stalledReply('Writing the greeting') : receiptWriter(body)));
    scripts.choose('lite_interject', (body) => sideReply(body, interjectAnswer('I will make the greeting friendly.', 'They asked for warmth.')));

    // "@roduzazed " puts the composer into briefing mode; the brief is sent as the takeover.
    await typeInComposer(app, '@roduzazed ');
    await waitFor('the briefing banner', () => exists(app, byTestId('composer-briefing')));
    expect(await placeholder(app)).toBe('What should be true when this is done?');
    await typeInComposer(app, 'Add a greeting file.');
    await app.screenshot('80-lite-briefing');
    await typeInComposer(app, '\uE007');
    const started = await waitFor('the Lite start card', async () => (await sessionCards(app)).find((card) => card.status === 'started'), 30000);
    await scripts.waitFor('coding', 1);
    await waitFor('the interject mode', async () => (await placeholder(app)) === 'Interject to Roduzazed…', 30000);
    expect(await exists(app, byTestId('composer-take-control'))).toBe(true);
    expect(JSON.stringify(scripts.requests('lite_intent')[0].body.messages)).toContain('Add a greeting file.');
    await app.screenshot('81-lite-running');

    // An interjection now: the running coding turn is cut and the Roduzazed answers in the chat.
    await typeInComposer(app, 'Make it friendly.');
    await clickCss(app, byTestId('composer-interject-now'));
    const reply = await waitHeard(app, 'vantor://roduzazed-lite-interject', (payload) => payload.phase === 'reply');
    expect(reply.note).toBe('Make it friendly.');
    expect(reply.now).toBe(true);
    await waitFor('the interjection and its answer in the chat', async () => {
      const feed = await feedText(app);
      return feed.includes('Make it friendly.') && feed.includes('I will make the greeting friendly.');
    }, 30000);
    await app.screenshot('82-lite-interjected');

    // The handback: the coding agent wrote the greeting and the receipt, the audit agreed.
    const finished = await waitHeard(app, 'vantor://roduzazed-lite-finished', (payload) => payload.jobId === started.jobId, 90000);
    expect(finished.status).toBe('done');
    expect(finished.summary).toBe('The receipt covers it.');
    expect(receipts()).toHaveLength(1);
    expect(readFileSync(join(suite.folder, '_RoduzazedHandback', receipts()[0]), 'utf8')).toBe(RECEIPT);
    const afterInterject = scripts.requests('lite_proxy')[1]?.body;
    expect(JSON.stringify(afterInterject?.messages ?? [])).toContain('I will make the greeting friendly.');
    await waitFor('the handback card', async () => (await sessionCards(app)).some((card) => card.jobId === started.jobId && card.status === 'done' && card.text.includes('The receipt covers it.')), 30000);
    await waitFor('the composer free again', async () => (await placeholder(app)) !== 'Interject to Roduzazed…', 30000);
    // The finished run's start card above its end card no longer says it is working.
    const cardsOfRun = (await sessionCards(app)).filter((card) => card.jobId === started.jobId);
    expect(cardsOfRun.map((card) => card.status)).toEqual(['started', 'done']);
    expect(cardsOfRun[0].text).not.toMatch(/WORKING|Take control anytime/i);
    expect(cardsOfRun[1].text).toContain('COMPLETED');
    expect(await feedText(app)).not.toMatch(/working/i);
    await app.screenshot('83-lite-handback');

    // A second takeover; the user takes control back while its coding turn runs.
    scripts.choose('coding', () => stalledReply('Tidying the readme'));
    scripts.queue('lite_proxy', textReply('Tidy the readme.'));
    const before = (await sessionCards(app)).length;
    await send(app, 'Tidy the readme @roduzazed');
    const second = await waitFor('the second start card', async () => (await sessionCards(app)).slice(before).find((card) => card.status === 'started'), 30000);
    expect(second.jobId).not.toBe(started.jobId);
    await scripts.waitFor('coding', codingTurns + 1);
    await clickCss(app, byTestId('composer-take-control'), 'the Take control button', 30000);
    const ended = await waitHeard(app, 'vantor://roduzazed-lite-finished', (payload) => payload.jobId === second.jobId, 60000);
    expect(ended.status).toBe('cancelled');
    await waitFor('the composer free again', async () => (await placeholder(app)) !== 'Interject to Roduzazed…', 30000);
    await app.screenshot('84-lite-control-taken');
    expect(receipts()).toHaveLength(1);
  });

  it('runs a designer fight from "@designer" to its sign-off and writes the design system', { timeout: 240000 }, async () => {
    scripts.reset().install(suite.provider);
    const app = await suite.start();
    await folderBack(app, 'greeter');
    await recordJobEvents(app);

    scripts.designer([{ gate: 'designer-challenges' }, ...challengeReply('One primary action per view.', 'Keep one call to action.')]);
    scripts.designer(signOffReply('One calm pricing page.'));
    scripts.coding(createReply('c_pricing', 'pricing.html', '<h1>Pricing</h1>\n'));
    scripts.coding(textReply('Shipped one call to action.'));
    await send(app, '@designer Build a calm pricing page.');
    const started = await waitHeard(app, 'vantor://designer-started');
    expect(started.briefing).toBe('Build a calm pricing page.');
    await waitFor('the designer start card', async () => (await sessionCards(app)).some((card) => card.jobId === started.jobId && card.status === 'started'), 30000);
    await app.screenshot('85-designer-started');
    suite.provider.release('designer-challenges');

    const finished = await waitHeard(app, 'vantor://designer-finished', (payload) => payload.jobId === started.jobId, 90000);
    expect(finished.status).toBe('done');
    const design = '# Design system\n\nOne primary action per view.\n';
    expect(finished.designSystemMd).toBe(design);
    expect(readFileSync(join(suite.folder, 'design-system.md'), 'utf8')).toBe(design);
    expect(readFileSync(join(suite.folder, 'pricing.html'), 'utf8')).toBe('<h1>Pricing</h1>\n');
    // The Coder's turn carried the challenge it had to answer.
    expect(JSON.stringify(scripts.requests('coding')[0].body.messages)).toContain('Keep one call to action.');
    const card = await waitFor('the sign-off card', async () => (await sessionCards(app)).find((entry) => entry.jobId === started.jobId && entry.status === 'done'), 30000);
    expect(card.text).toContain('Designer signed off; design system delivered.');
    expect(card.text).toContain('One primary action per view.');
    await app.screenshot('86-designer-signed-off');
    expect((await heard(app, 'vantor://designer-finished')).filter((event) => event.payload.jobId === started.jobId)).toHaveLength(1);
  });
});

// Messages queued behind a running turn are kept with the chat, against a scripted model on 127.0.0.1:
// a reload of the window shows them queued again behind the turn it takes up, and once the user stops
// that turn they go out one turn after another, in order; a reload while one of them is being sent shows
// only those still waiting, and none goes out twice; a quit (SIGTERM) stops the turn (its reply
// reads "Stopped when the app quit."), and after the restart they go out in order by themselves,
// nothing sent twice.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, type DataHome } from './harness/app';
import { startAppOutsideTheDriver, type AppOutsideTheDriver } from './harness/appOutsideTheDriver';
import { connectEndpoint, feedText, folderBack, lastAssistantText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { startScriptedProvider, textReply, type ScriptedProvider, type Step } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';
const COUNTING: Step[] = [{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 50 } }];

let home: DataHome;
let folder: string;
let provider: ScriptedProvider;
let app: AppOutsideTheDriver;

const js = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const queuedRows = () => app.session.texts('[data-testid=desk-chat] [data-testid=queued-row]');
const turnRequests = () => provider.requests.filter((request) => request.turn);

async function reload() {
  await js('window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=composer-input]'), 30000);
}

/** A counting turn with `follow` queued behind it, each in its own "Queued" row, in order. */
async function countWithQueue(ask: string, follow: string[]) {
  provider.enqueue(COUNTING);
  await send(app, ask);
  await waitFor('the counting reply', async () => (await lastAssistantText(app)).includes('one more'), 30000);
  for (const text of follow) await send(app, text);
  await waitFor('the queued messages', async () => (await queuedRows()).length === follow.length, 15000);
  expect((await queuedRows()).map((row) => follow.findIndex((text) => row.includes(text)))).toEqual(follow.map((_, index) => index));
}

/** Each text appears in the feed once, in the order given. */
async function expectFeedInOrder(texts: string[]) {
  const feed = await feedText(app);
  const places = texts.map((text) => feed.indexOf(text));
  expect(places.every((place) => place >= 0), `all of ${JSON.stringify(texts)} in the feed`).toBe(true);
  expect([...places].sort((x, y) => x - y)).toEqual(places);
  for (const text of texts) expect(feed.indexOf(text, feed.indexOf(text) + 1), `"${text}" once`).toBe(-1);
}

beforeAll(async () => {
  home = freshDataHome({ modelProvider: false });
  folder = makeFolder(home, 'harbour', { 'README.md': '# Harbour\n', 'src/tide.py': 'TIDE = 3\n' });
  provider = await startScriptedProvider([MODEL]);
  app = await startAppOutsideTheDriver(home);
  await openFolder(app, folder, 'harbour');
  await connectEndpoint(app, provider, MODEL);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot(`failure-queue-kept-${context.task.name.replace(/[^a-z0-9]+/gi, '-').slice(0, 40)}`).catch(() => '');
    console.log('app log:', app.log().slice(-6000));
  }
});

afterAll(async () => {
  await app?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

describe('messages queued behind a running turn', () => {
  it('are queued again after a reload, and go out in order once the user stops the turn', { timeout: 180000 }, async () => {
    const follow = ['Then list the files', 'Then name the biggest'];
    await countWithQueue('Please count slowly', follow);
    await app.screenshot('queue-kept-01-queued-before-reload');

    await reload();
    await waitFor('the queued messages after the reload', async () => (await queuedRows()).length === 2, 30000);
    expect((await queuedRows()).map((row) => follow.findIndex((text) => row.includes(text)))).toEqual([0, 1]);
    // They wait behind the turn the page took up: nothing went out meanwhile.
    expect(await lastAssistantText(app)).toContain('one more');
    const asked = turnRequests().length;
    await app.screenshot('queue-kept-02-queued-after-reload');

    provider.enqueue(textReply('The files are README.md and src/tide.py.'));
    provider.enqueue(textReply('The biggest is src/tide.py.'));
    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);
    await waitForSettledReply(app, 'The biggest is src/tide.py.', 60000);
    await expectFeedInOrder(['Please count slowly', 'Stopped by you.', follow[0], 'The files are README.md', follow[1], 'The biggest is']);
    expect(turnRequests().length).toBe(asked + 2);
    const [first, second] = turnRequests().slice(-2).map((request) => JSON.stringify(request.body.messages));
    expect(first).toContain(follow[0]);
    expect(first).not.toContain(follow[1]);
    expect(second).toContain(follow[1]);
    expect(await queuedRows()).toEqual([]);

    // Sent, they are no longer kept: a reload brings none back.
    await reload();
    await waitFor('the chat after the reload', async () => (await feedText(app)).includes('The biggest is src/tide.py.'), 30000);
    expect(await queuedRows()).toEqual([]);
    await app.screenshot('queue-kept-03-sent-in-order');
  });

  it('a reload while a queued message\'s turn runs shows only those still waiting, and sends each once', { timeout: 180000 }, async () => {
    const follow = ['Next count the shells', 'Last count the crabs'];
    await countWithQueue('Count the stones slowly', follow);
    const asked = turnRequests().length;
    // The first queued message's turn counts too, so that the reload finds it running.
    provider.enqueue(COUNTING);
    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);
    await waitFor('the first queued message sent', async () => turnRequests().length === asked + 1, 30000);
    await waitFor('one message left queued', async () => (await queuedRows()).length === 1, 15000);

    await reload();
    await waitFor('the running turn after the reload', async () => (await lastAssistantText(app)).includes('one more'), 30000);
    await waitFor('the queue after the reload', async () => (await queuedRows()).length === 1, 30000);
    expect((await queuedRows())[0]).toContain(follow[1]);
    await app.screenshot('queue-kept-05-reloaded-while-sending');

    provider.enqueue(textReply('There are six crabs.'));
    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);
    await waitForSettledReply(app, 'There are six crabs.', 60000);
    await expectFeedInOrder(['Count the stones slowly', follow[0], follow[1], 'There are six crabs.']);
    expect(turnRequests().length).toBe(asked + 2);
    expect(await queuedRows()).toEqual([]);
  });

  it('are queued again after a quit and a restart, and go out by themselves in order, once each', { timeout: 180000 }, async () => {
    const follow = ['Now count the boats', 'Now count the gulls'];
    await countWithQueue('Count the waves slowly', follow);
    const asked = turnRequests().length;
    provider.enqueue(textReply('There are four boats.'));
    provider.enqueue(textReply('There are nine gulls.'));

    await app.stop();
    app = await startAppOutsideTheDriver(home);
    await folderBack(app, 'harbour');
    // The quit stopped the counting turn; the queue goes out after it, one turn after another.
    await waitForSettledReply(app, 'There are nine gulls.', 60000);
    await expectFeedInOrder(['Count the waves slowly', 'Stopped when the app quit.', follow[0], 'There are four boats.', follow[1], 'There are nine gulls.']);
    // A quit stops the turn; the cut-off wording is for a kill or a crash.
    expect(await feedText(app)).not.toContain('Cut off');
    expect(turnRequests().length).toBe(asked + 2);
    expect(await queuedRows()).toEqual([]);
    await app.screenshot('queue-kept-04-sent-after-restart');

    // Once sent they stay sent: a second restart sends nothing again.
    await app.stop();
    app = await startAppOutsideTheDriver(home);
    await folderBack(app, 'harbour');
    await waitFor('the chat after the second restart', async () => (await feedText(app)).includes('There are nine gulls.'), 30000);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    expect(turnRequests().length).toBe(asked + 2);
    expect(await queuedRows()).toEqual([]);
  });
});

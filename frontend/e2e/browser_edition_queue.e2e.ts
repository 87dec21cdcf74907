// The browser edition keeps a chat's queued messages with the folder, end to
// end in headless chromium on the page scripts/serve-web serves, against a
// scripted model on 127.0.0.1: a reload while a turn runs with messages queued
// behind it shows them queued again and sends them one turn after another, in
// order, each once; a second tab on the folder shows the queue too, sends
// nothing of it while the first tab's turn runs, and takes the queue over when
// that tab is closed; a tab reloaded while its queue's writes wait for the
// folder's records (another tab works on them) loses no message it showed
// queued and brings back none it showed removed, in either tab.
import { describe, expect, it } from 'vitest';

import { send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite, openFolderChat, openPageTab } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('queue');

const feedText = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=thread-feed]")?.innerText ?? "";');
const queuedRows = () => suite.browser!.shownTexts('[data-testid=queued-row] .composer-queued-preview');
const turnRequests = () => suite.provider.requests.filter((request) => request.turn);

/** The last user message of each turn request, in order. */
function lastUserMessages(): string[] {
  return turnRequests().map((request) => {
    const users = request.body.messages.filter((message: { role: string }) => message.role === 'user');
    const content = users.at(-1)?.content;
    return typeof content === 'string' ? content : JSON.stringify(content);
  });
}

/** How many turn requests asked for `text` as their newest message. */
const timesAsked = (text: string) => lastUserMessages().filter((message) => message.includes(text)).length;

/** The page at the start: the folder's chat open, the model endpoint chosen. */
const openFolderPage = (folders: ReturnType<typeof grantedFolders>, path: string) => openFolderChat(suite.browser!, suite.provider, folders, path);

async function startPage(): Promise<ReturnType<typeof grantedFolders>> {
  const browser = (suite.browser = await startChromium('desktop'));
  await browser.session.navigate(`${suite.server.origin}/`);
  return grantedFolders(browser);
}

/** The folder's chat open, a first turn answered and a second one streaming, held: what a queue waits behind. */
async function openWithATurnStreaming(path: string, readme: string): Promise<ReturnType<typeof grantedFolders>> {
  const folders = await startPage();
  await folders.make(path, { 'README.md': readme });
  await openFolderPage(folders, path);
  suite.provider.enqueue(textReply('A first answer.'));
  await send(suite.browser!, 'Say something first');
  await waitForSettledReply(suite.browser!, 'A first answer.', 60000);
  suite.provider.enqueue([{ text: 'Counting the files' }, { stall: true }]);
  await send(suite.browser!, 'Count the files');
  await waitFor('the count streaming', async () => (await feedText()).includes('Counting the files'), 60000);
  return folders;
}

const newTab = () => openPageTab(suite.browser!, suite.server.origin);

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

/**
 * Holds the records of the working copy whose chat's turn runs in a tab, from the tab shown now, as a tab that works
 * on them long does; gives the release.
 */
async function holdRecords(): Promise<() => Promise<void>> {
  const held = await suite.browser!.session.executeAsync<string>(
    `const done = arguments[0];
     navigator.locks.query().then((locks) => {
       const turn = (locks.held ?? []).map((lock) => lock.name).find((name) => name.startsWith('quorvex-turn:'));
       if (!turn) return done('');
       const copy = turn.split(':')[1];
       navigator.locks.request('quorvex-chats:' + copy, () => new Promise((release) => { window.__releaseRecords = release; done(copy); }));
     });`,
  );
  expect(held).not.toBe('');
  return async () => {
    await suite.browser!.session.execute('window.__releaseRecords();');
  };
}

/** Removes the queued message with this text, as a person does with its ✕. */
const removeQueued = (text: string) =>
  suite.browser!.session.execute(
    `const row = [...document.querySelectorAll('[data-testid=queued-row]')].find((row) => row.querySelector('.composer-queued-preview')?.textContent === arguments[0]);
     row.querySelector('button[aria-label="Remove queued message"]').click();`,
    text,
  );

describe('the browser edition keeps queued messages with the chat', () => {
  it('shows them queued again after a reload cut the turn short, and sends them in order, each once', { timeout: 240000 }, async () => {
    const folders = await openWithATurnStreaming('queue/proj', '# Queue\n');
    await send(suite.browser!, 'Then list the folders');
    await send(suite.browser!, 'Then sum it up');
    await waitFor('both messages queued', async () => (await queuedRows()).length === 2, 15000);
    expect(await queuedRows()).toEqual(['Then list the folders', 'Then sum it up']);
    await suite.browser!.screenshot('browser-edition-queue-01-queued');

    suite.provider.enqueue([{ text: 'The folders begin' }, { gate: 'folders' }, { text: ' and end.' }, { finish: 'stop' }]);
    suite.provider.enqueue(textReply('The sum is two.'));
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'queue/proj');
    // The cut turn stopped with the page; the first queued message goes out, the second waits behind it, shown.
    await waitFor('the first queued message sent after the reload', async () => (await feedText()).includes('The folders begin'), 60000);
    await waitFor('the second still queued', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Then sum it up']), 15000);
    await suite.browser!.screenshot('browser-edition-queue-02-after-reload');
    suite.provider.release('folders');
    await waitForSettledReply(suite.browser!, 'The sum is two.', 60000);
    expect(await queuedRows()).toEqual([]);
    expect(lastUserMessages().slice(-3)).toEqual(['Count the files', 'Then list the folders', 'Then sum it up']);

    // Another reload sends nothing again, and the chat holds every turn once, in order.
    const asked = turnRequests().length;
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'queue/proj');
    await waitFor('the chat after the second reload', async () => (await feedText()).includes('The sum is two.'), 30000);
    await pause(2000);
    expect(turnRequests().length).toBe(asked);
    expect(await queuedRows()).toEqual([]);
    const text = await feedText();
    const order = ['Say something first', 'Count the files', 'Then list the folders', 'The folders begin and end.', 'Then sum it up', 'The sum is two.'].map((part) => text.indexOf(part));
    expect(order.every((at, index) => at >= 0 && (index === 0 || at > order[index - 1]))).toBe(true);
    for (const part of ['Then list the folders', 'Then sum it up']) expect(text.indexOf(part, text.indexOf(part) + 1)).toBe(-1);
  });

  it('keeps a queue with its folder: "Change" to another sends nothing of it there, and back in its folder it goes out', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('qone/proj', { 'ONE.md': '# One\n' });
    await folders.make('qtwo/proj', { 'TWO.md': '# Two\n' });
    await openFolderPage(folders, 'qone/proj');
    await folders.treeRow('/ONE.md');
    suite.provider.enqueue([{ text: 'Working in one' }, { stall: true }]);
    await send(suite.browser!, 'Work in one');
    await waitFor('the work streaming', async () => (await feedText()).includes('Working in one'), 60000);
    await send(suite.browser!, 'Queued in one');
    await waitFor('the message queued', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Queued in one']), 15000);

    const changeTo = async (path: string, row: string) => {
      await folders.grant(path);
      await suite.browser!.clickText('[data-testid=workspace-folder-button]', 'Change', 'the folder button');
      await folders.treeRow(row);
    };
    const asked = turnRequests().length;
    await changeTo('qtwo/proj', '/TWO.md');
    await pause(2500);
    expect(await queuedRows()).toEqual([]);
    expect(turnRequests().length).toBe(asked);
    await suite.browser!.screenshot('browser-edition-queue-05-other-folder');

    suite.provider.enqueue(textReply('Answer in one.'));
    await changeTo('qone/proj', '/ONE.md');
    await waitFor('the queued message answered back in its folder', async () => (await feedText()).includes('Answer in one.'), 60000);
    expect(timesAsked('Queued in one')).toBe(1);
    expect(lastUserMessages().at(-1)).toBe('Queued in one');
    expect(await queuedRows()).toEqual([]);
  });

  it('shows the queue in a second tab, which sends nothing while the first tab runs the turn and takes the queue over once that tab is closed', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('queuepair/proj', { 'README.md': '# Pair\n' });
    const tabA = await suite.browser!.session.windowHandle();
    await openFolderPage(folders, 'queuepair/proj');
    suite.provider.enqueue([{ text: 'Working on it' }, { gate: 'work' }, { text: ', finished.' }, { finish: 'stop' }]);
    await send(suite.browser!, 'Start the work');
    await waitFor('the work streaming', async () => (await feedText()).includes('Working on it'), 60000);
    await send(suite.browser!, 'Follow up one');
    await waitFor('the follow-up queued', async () => (await queuedRows()).length === 1, 15000);

    // The second tab shows it queued and does not send it beside the first tab's running turn.
    const tabB = await newTab();
    await openFolderPage(folders, 'queuepair/proj');
    await waitFor('the first tab\'s turn in the second tab', async () => (await feedText()).includes('Start the work'), 30000);
    await waitFor('the queue in the second tab', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Follow up one']), 30000);
    const asked = turnRequests().length;
    await pause(2500);
    expect(turnRequests().length).toBe(asked);
    await suite.browser!.screenshot('browser-edition-queue-03-second-tab');

    // The first tab's turn ends: the follow-up goes out once, and leaves the second tab's queue.
    suite.provider.enqueue(textReply('Follow answer one.'));
    await suite.browser!.session.switchToWindow(tabA);
    suite.provider.release('work');
    await waitForSettledReply(suite.browser!, 'Follow answer one.', 60000);
    await suite.browser!.session.switchToWindow(tabB);
    await waitFor('the second tab\'s queue empty', async () => (await queuedRows()).length === 0, 30000);
    await waitFor('the follow-up\'s answer in the second tab', async () => (await feedText()).includes('Follow answer one.'), 30000);
    expect(timesAsked('Follow up one')).toBe(1);

    // A turn runs in the first tab with a message queued behind it; that tab is closed: the second tab sends it.
    await suite.browser!.session.switchToWindow(tabA);
    suite.provider.enqueue([{ text: 'More work going' }, { stall: true }]);
    await send(suite.browser!, 'More work');
    await waitFor('the second work streaming', async () => (await feedText()).includes('More work going'), 60000);
    await send(suite.browser!, 'Follow up two');
    await waitFor('the second follow-up queued', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Follow up two']), 15000);
    await suite.browser!.session.switchToWindow(tabB);
    await waitFor('the second follow-up queued in the second tab', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Follow up two']), 30000);
    suite.provider.enqueue(textReply('Follow answer two.'));
    await suite.browser!.session.switchToWindow(tabA);
    await suite.browser!.session.closeWindow();
    await suite.browser!.session.switchToWindow(tabB);
    await waitForSettledReply(suite.browser!, 'Follow answer two.', 60000);
    expect(await queuedRows()).toEqual([]);
    expect(timesAsked('Follow up two')).toBe(1);
    expect(lastUserMessages().at(-1)).toBe('Follow up two');
    await suite.browser!.screenshot('browser-edition-queue-04-taken-over');
  });

  it('loses no message a tab showed queued, nor brings back one it removed, when the tab is reloaded while its writes wait', { timeout: 240000 }, async () => {
    const folders = await openWithATurnStreaming('queuehold/proj', '# Hold\n');
    const tabA = await suite.browser!.session.windowHandle();

    // A second tab on the chat holds the folder's records while the first queues, removes and queues again.
    const tabB = await newTab();
    await openFolderPage(folders, 'queuehold/proj');
    await waitFor('the chat in the second tab', async () => (await feedText()).includes('Count the files'), 30000);
    const release = await holdRecords();
    await suite.browser!.session.switchToWindow(tabA);
    await send(suite.browser!, 'Queued while held');
    await send(suite.browser!, 'Removed while held');
    await send(suite.browser!, 'Also queued while held');
    await waitFor('three messages queued', async () => (await queuedRows()).length === 3, 15000);
    await removeQueued('Removed while held');
    await waitFor('the removal shown', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Queued while held', 'Also queued while held']), 15000);
    await suite.browser!.screenshot('browser-edition-queue-06-queued-while-held');

    suite.provider.enqueue(textReply('Answer to the first held.'));
    suite.provider.enqueue(textReply('Answer to the second held.'));
    await suite.browser!.session.refresh();
    await suite.browser!.session.switchToWindow(tabB);
    await release();
    await suite.browser!.session.switchToWindow(tabA);
    await openFolderPage(folders, 'queuehold/proj').catch(async (error) => {
      const locks = await suite.browser!.session.executeAsync('const done = arguments[0]; navigator.locks.query().then(done, (e) => done(String(e)));');
      const log = (await suite.browser!.session.browserLog().catch(() => [])).slice(-20);
      throw new Error(`${String(error)}; the locks then: ${JSON.stringify(locks)}; the console: ${JSON.stringify(log)}`);
    });
    await waitFor('both held messages answered', async () => (await feedText()).includes('Answer to the second held.'), 90000);
    await waitFor('the queue empty', async () => (await queuedRows()).length === 0, 15000);
    await suite.browser!.session.switchToWindow(tabB);
    await waitFor('the answers in the second tab', async () => (await feedText()).includes('Answer to the second held.'), 30000);
    await waitFor('the queue empty in the second tab', async () => (await queuedRows()).length === 0, 15000);
    await suite.browser!.screenshot('browser-edition-queue-07-held-answered');
    const asked = `the turns asked: ${JSON.stringify(lastUserMessages())}`;
    expect(timesAsked('Queued while held'), asked).toBe(1);
    expect(timesAsked('Also queued while held'), asked).toBe(1);
    expect(timesAsked('Removed while held'), asked).toBe(0);
    expect(lastUserMessages().slice(-2)).toEqual(['Queued while held', 'Also queued while held']);

    // Reloaded again, neither tab sends anything more.
    const askedBefore = turnRequests().length;
    await suite.browser!.session.switchToWindow(tabA);
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'queuehold/proj');
    await waitFor('the chat after the second reload', async () => (await feedText()).includes('Answer to the second held.'), 30000);
    await pause(2000);
    expect(turnRequests().length).toBe(askedBefore);
    expect(await queuedRows()).toEqual([]);
  });
});

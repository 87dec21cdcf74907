// The per-chat send claim of the browser edition ends with the tab that holds
// it, end to end in headless chromium on the page scripts/serve-web serves,
// against a scripted model on 127.0.0.1: a tab that holds a chat's send claim
// (as it does from taking a queued message off the kept queue until that
// message's turn runs) and is then closed leaves the claim free, and the
// other tab on the folder sends the chat's queued message, once.
import { describe, expect, it } from 'vitest';

import { send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite, openFolderChat, openPageTab } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('queue-claim');

const feedText = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=thread-feed]")?.innerText ?? "";');
const queuedRows = () => suite.browser!.shownTexts('[data-testid=queued-row] .composer-queued-preview');
const timesAsked = (text: string) =>
  suite.provider.requests
    .filter((request) => request.turn)
    .filter((request) => {
      const users = request.body.messages.filter((message: { role: string }) => message.role === 'user');
      const content = users.at(-1)?.content;
      return (typeof content === 'string' ? content : JSON.stringify(content)).includes(text);
    }).length;

/** From the tab shown now: holds the send claim of the chat whose turn runs, as a tab that claimed its next message does. */
const holdTheClaim = () =>
  suite.browser!.session.executeAsync<string>(
    `const done = arguments[0];
     navigator.locks.query().then((locks) => {
       const turn = (locks.held ?? []).map((lock) => lock.name).find((name) => name.startsWith('quorvex-turn:'));
       if (!turn) return done('');
       const [, copy, chat] = turn.split(':');
       const claim = 'quorvex-queue-claim:' + copy + ':' + chat;
       navigator.locks.request(claim, () => { done(claim); return new Promise(() => {}); });
     });`,
  );

describe('the send claim of a chat ends with its tab', () => {
  it('a tab closed while it holds the claim leaves the queued message to the other tab, which sends it once', { timeout: 240000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('queueclaim/proj', { 'README.md': '# Claim\n' });
    const tabA = await browser.session.windowHandle();
    await openFolderChat(browser, suite.provider, folders, 'queueclaim/proj');
    suite.provider.enqueue(textReply('A first answer.'));
    await send(browser, 'Say something first');
    await waitForSettledReply(browser, 'A first answer.', 60000);
    suite.provider.enqueue([{ text: 'Working on it' }, { stall: true }]);
    await send(browser, 'Start the work');
    await waitFor('the work streaming', async () => (await feedText()).includes('Working on it'), 60000);
    await send(browser, 'Follow up');
    await waitFor('the follow-up queued', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Follow up']), 15000);

    const tabB = await openPageTab(browser, suite.server.origin);
    await openFolderChat(browser, suite.provider, folders, 'queueclaim/proj');
    await waitFor('the queue in the second tab', async () => JSON.stringify(await queuedRows()) === JSON.stringify(['Follow up']), 30000);

    await browser.session.switchToWindow(tabA);
    expect(await holdTheClaim()).toMatch(/^quorvex-queue-claim:/);
    suite.provider.enqueue(textReply('The follow-up answered.'));
    await browser.session.closeWindow();
    await browser.session.switchToWindow(tabB);
    await waitForSettledReply(browser, 'The follow-up answered.', 60000);
    expect(await queuedRows()).toEqual([]);
    expect(timesAsked('Follow up')).toBe(1);
    await browser.screenshot('browser-edition-queue-claim-01-sent');
  });
});

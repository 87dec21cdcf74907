// Messages a phone sends while the chat's turn runs, end to end: the real app
// with a project open and Remote Control on against the test broker, and a
// phone-sized chromium on the broker's Remote Control page. A message sent
// during a turn (one the phone started, or one typed at the desktop) waits in
// the desktop's queue, shown there and on the phone as queued; the running
// turn goes on to its end, never marked "Stopped by you."; then the queued
// messages go out one turn after another, in the order they were sent. The
// phone names the chat's folder as the desktop does, never its whole path.
import { describe, expect, it } from 'vitest';

import type { DataHome, RunningApp } from './harness/app';
import { send } from './harness/chatSteps';
import type { Chromium } from './harness/chromium';
import { textReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { keepPhoneSuite, phoneProbes, type RunningBroker } from './remote_phone_steps';

let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let app: RunningApp | null = null;
let home: DataHome | null = null;
let phone: Chromium | null = null;

keepPhoneSuite('remote-phone-queue', { 'src/app.ts': 'export const total = 1;\n', 'README.md': '# Shop\n' }, {
  started: (stage) => ({ provider, broker, app, home, phone } = stage),
});

const { phoneMessages, phoneShows, connectionState, typeOnPhone, phoneIdle } = phoneProbes(() => phone!);
const desktopFeed = () => app!.session.execute<string>('return document.querySelector("[data-testid=desk-chat] [data-testid=thread-feed]")?.innerText ?? "";');
const desktopQueued = () => app!.session.execute<string[]>(
  `return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=queued-row] .composer-queued-preview')].map((node) => node.textContent.trim());`,
);

/** The last user message of each turn request the model got, in order. */
const askedInOrder = () =>
  provider!.requests
    .filter((request) => request.turn)
    .map((request) => {
      const users = request.body.messages.filter((message: { role: string }) => message.role === 'user');
      const content = users.at(-1)?.content;
      return typeof content === 'string' ? content : JSON.stringify(content);
    });

const stoppedAnywhere = async () =>
  (await phoneMessages()).some((message) => message.text.includes('Stopped by you.')) || (await desktopFeed()).includes('Stopped by you.');

describe('a phone sending while the chat\'s turn runs', () => {
  it('opens the desktop\'s project', { timeout: 120000 }, async () => {
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 30000);
    // The chat list and the chat name the folder as the desktop does, never the path it lies under.
    await waitFor('the project row', phoneShows('[data-testid=project-row]', 'shop'), 30000);
    expect(await phone!.shownTexts('[data-testid=project-row] .rcp-row-sub')).toEqual(['Desk · shop']);
    const listText = await phone!.session.execute<string>('return document.body.innerText;');
    expect(listText).not.toContain(home!.root);
    await phone!.screenshot('remote-phone-queue-00-chat-list');
    await phone!.clickText('[data-testid=project-row]', 'shop', 'the project row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    expect(await phone!.shownTexts('[data-testid=phone-chat-folder]')).toEqual(['Desk · shop']);
    expect(await phone!.session.execute<string>('return document.body.innerText;')).not.toContain(home!.root);
  });

  it('queues two messages behind the phone\'s own turn and sends them in order once it ends', { timeout: 240000 }, async () => {
    provider!.enqueue([{ text: 'Starting the long answer. ' }, { gate: 'long' }, { text: 'Finished it.' }, { finish: 'stop' }]);
    await typeOnPhone('Write the long answer', 'Send');
    await waitFor('the reply streaming', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Starting the long answer.'), 60000);

    await typeOnPhone('Then name the shop', 'Queue');
    await typeOnPhone('And count the shelves', 'Queue');
    await waitFor('both queued on the phone', async () => (await phone!.shownTexts('[data-testid=phone-queued-note]')).length === 2, 30000);
    await waitFor('both queued at the desktop', async () => (await desktopQueued()).length === 2, 30000);
    expect(await desktopQueued()).toEqual(['Then name the shop', 'And count the shelves']);
    // Nobody pressed Enter at the desktop: its composer offers no "send now" on the next Enter.
    expect(await app!.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid=desk-chat] .composer-hint')].map((node) => node.textContent);`)).toEqual([]);
    await phone!.screenshot('remote-phone-queue-01-queued');
    await app!.screenshot('remote-phone-queue-01-desktop-queued');
    // The running turn goes on: still streaming, nothing stopped, no second request yet.
    expect(await stoppedAnywhere()).toBe(false);
    expect(askedInOrder().at(-1)).toBe('Write the long answer');
    expect((await phone!.shownTexts('[data-testid=phone-stop]')).length).toBe(1);

    provider!.enqueue(textReply('Call it The Corner Shop.'));
    provider!.enqueue(textReply('Seven shelves.'));
    provider!.release('long');
    await waitFor('the second queued message answered', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Seven shelves.'), 90000);
    await phoneIdle('every turn over on the phone');
    expect(await stoppedAnywhere()).toBe(false);
    expect(askedInOrder().slice(-3)).toEqual(['Write the long answer', 'Then name the shop', 'And count the shelves']);
    const shown = (await phoneMessages()).filter((message) => message.role === 'user' || message.role === 'assistant').map((message) => message.text);
    expect(shown.slice(-6)).toEqual([
      'Write the long answer',
      'Starting the long answer. Finished it.',
      'Then name the shop',
      'Call it The Corner Shop.',
      'And count the shelves',
      'Seven shelves.',
    ]);
    expect(await desktopQueued()).toEqual([]);
    await phone!.screenshot('remote-phone-queue-02-answered');
  });

  it('queues a message behind a turn typed at the desktop, and a reload of the phone keeps the chat whole', { timeout: 240000 }, async () => {
    provider!.enqueue([{ text: 'Checking the stock. ' }, { gate: 'stock' }, { text: 'All there.' }, { finish: 'stop' }]);
    await send(app!, 'Check the stock');
    await waitFor('the desktop turn on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Checking the stock.'), 60000);
    await typeOnPhone('Then total it', 'Queue');
    await waitFor('queued at the desktop', async () => (await desktopQueued()).includes('Then total it'), 30000);

    await phone!.session.refresh();
    await waitFor('the tunnel connected after the reload', async () => (await connectionState()) === 'connected', 60000);
    // The reload opens the chat the tab had open again, with the turn that runs in it.
    await waitFor('the chat open again after the reload', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    await waitFor('the running turn after the reload', phoneShows('[data-testid=phone-message][data-role=user]', 'Check the stock'), 30000);
    // The message still waits in the desktop's queue, and the phone says so after the reload too.
    await waitFor('the queued message after the reload', async () =>
      (await phoneMessages()).some((message) => message.text.startsWith('Then total it') && message.status === 'queued'), 30000);
    // It stands below the running turn ("Working…" included), as it will follow it.
    expect(await phone!.session.execute<string>(`return [...document.querySelectorAll('[data-testid=phone-messages] > li')].at(-1)?.textContent ?? '';`)).toContain('Then total it');
    await phone!.screenshot('remote-phone-queue-03-reloaded-queued');
    expect(await stoppedAnywhere()).toBe(false);

    provider!.enqueue(textReply('The total is 1.'));
    provider!.release('stock');
    await waitFor('the queued message answered', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The total is 1.'), 90000);
    await phoneIdle('every turn over on the phone');
    expect(await stoppedAnywhere()).toBe(false);
    expect(askedInOrder().slice(-2)).toEqual(['Check the stock', 'Then total it']);
    const shown = (await phoneMessages()).filter((message) => message.role === 'user' || message.role === 'assistant').map((message) => message.text);
    expect(shown.slice(-4)).toEqual(['Check the stock', 'Checking the stock. All there.', 'Then total it', 'The total is 1.']);
    await phone!.screenshot('remote-phone-queue-03-after-desktop-turn');
  });
});

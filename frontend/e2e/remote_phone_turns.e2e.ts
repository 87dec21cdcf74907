// A phone following the desktop's turns, end to end: the real app with a
// project open and Remote Control on against the test broker, and a
// phone-sized chromium on the broker's Remote Control page. The phone lists
// the desktop by its host name; the text of each round of a turn stands
// apart from the next, around its tool rows; an edit rejected on the phone
// says it was rejected; a turn stopped from the phone is marked "Stopped by
// you."; and after the broker restarts in the middle of a reply, the phone
// takes the chat's state from the desktop again: the finished reply whole,
// no Stop button, nothing left streaming.
import { readFileSync } from 'node:fs';
import { hostname } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import type { Chromium } from './harness/chromium';
import { textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { keepPhoneSuite, phonePageDir, phoneProbes, startBroker, type RunningBroker } from './remote_phone_steps';

const ORIGINAL = 'export const total = 1;\n';
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let folder = '';
let app: RunningApp | null = null;
let phone: Chromium | null = null;

keepPhoneSuite('remote-phone-turns', { 'src/app.ts': ORIGINAL, 'README.md': '# Shop\n' }, {
  started: (stage) => ({ provider, broker, folder, app, phone } = stage),
  broker: () => broker,
});

const { phoneMessages, phoneShows, connectionState, typeOnPhone, phoneIdle } = phoneProbes(() => phone!);
const desktopFeed = () => app!.session.execute<string>('return document.querySelector("[data-testid=thread-feed]")?.innerText ?? "";');
const desktopSettled = () =>
  app!.session.execute<boolean>(
    `const blocks = [...document.querySelectorAll('[data-testid=assistant-block]')];
     return blocks.length > 0 && blocks.every((block) => block.dataset.blockSettled === 'true') && !document.querySelector('[data-testid=live-indicator]');`,
  );

describe('a phone following the desktop\'s turns', () => {
  it('lists the desktop by its host name and opens its project', { timeout: 120000 }, async () => {
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    const names = await phone!.shownTexts('[data-testid=device-row] .rcp-row-name');
    await phone!.screenshot('remote-phone-turns-01-picker');
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 30000);
    await waitFor('the project', phoneShows('[data-testid=project-row]', 'shop'), 30000);
    await phone!.clickText('[data-testid=project-row]', 'shop', 'the project row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    expect(names).toEqual([hostname()]);
  });

  it('keeps each round\'s text apart, says a rejected edit was rejected, and marks a stopped turn', { timeout: 180000 }, async () => {
    provider!.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Reading it first.'));
    provider!.enqueue(
      toolCallsReply(
        [{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }],
        'Now the fix.',
      ),
    );
    provider!.enqueue(textReply('Left it as it was.'));
    await typeOnPhone('Bump the total');

    // While the turn waits on the approval, the two rounds' texts stand apart.
    await waitFor('the approval on the phone', phoneShows('[data-testid=phone-approval]', 'src/app.ts'), 60000);
    await waitFor('the second round\'s text', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Now the fix.'), 30000);
    const during = (await phoneMessages()).filter((message) => message.role === 'assistant').map((message) => message.text);
    expect(during.some((shown) => shown.includes('first.Now'))).toBe(false);
    expect(during.filter((shown) => shown === 'Reading it first.' || shown === 'Now the fix.')).toEqual(['Reading it first.', 'Now the fix.']);
    await phone!.screenshot('remote-phone-turns-02-rounds');

    await phone!.clickText('[data-testid=phone-approval] button', 'Reject', 'the reject button');
    await waitFor('the answer after the rejection', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Left it as it was.'), 60000);
    await phoneIdle('the turn ended on the phone');
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe(ORIGINAL);
    const tools = (await phoneMessages()).filter((message) => message.role === 'tool').map((message) => message.text);
    expect(tools.some((shown) => shown.startsWith('Rejected by you'))).toBe(true);
    expect(tools.some((shown) => shown.includes('Apply failed'))).toBe(false);
    const stored = (await phoneMessages()).filter((message) => message.role === 'assistant').map((message) => message.text);
    expect(stored.some((shown) => shown.includes('first.Now'))).toBe(false);
    await phone!.screenshot('remote-phone-turns-03-rejected');

    // A turn stopped from the phone is marked as the desktop marks it.
    provider!.enqueue([{ text: 'Starting a long answer' }, { stall: true }]);
    await typeOnPhone('Write a long answer');
    await waitFor('the reply streaming', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Starting a long answer'), 60000);
    await phone!.clickText('[data-testid=phone-stop]', 'Stop', 'the stop button');
    await waitFor('the stopped mark', phoneShows('[data-testid=phone-message][data-role=notice]', 'Stopped by you.'), 60000);
    await phoneIdle('the stopped turn ended on the phone');
    await phone!.screenshot('remote-phone-turns-04-stopped');
  });

  it('takes the chat from the desktop again after the broker restarts in the middle of a reply', { timeout: 240000 }, async () => {
    provider!.enqueue([
      { text: 'The first half of the reply. ' },
      { gate: 'half' },
      { text: 'The second half of the reply.' },
      { finish: 'stop' },
      { usage: { prompt_tokens: 1200, completion_tokens: 80, total_tokens: 1280 } },
    ]);
    await typeOnPhone('Explain the total');
    await waitFor('the first half on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The first half of the reply.'), 60000);

    // The broker goes away; the desktop finishes the reply meanwhile; the broker comes back on its
    // port and the desktop is back on it before the phone is (the phone's network comes back last),
    // so the phone missed the turn's end.
    const tunnelId = new URL(await phone!.session.execute<string>('return location.href;')).searchParams.get('tunnel');
    const port = broker!.port;
    await phone!.session.setOffline(true);
    await broker!.stop();
    await waitFor('the phone noticing', async () => (await connectionState()) !== 'connected', 60000);
    provider!.release('half');
    await waitFor('the reply finished on the desktop', async () => (await desktopFeed()).includes('The second half of the reply.') && (await desktopSettled()), 60000);
    broker = await startBroker({ staticDir: phonePageDir, port });
    await waitFor(
      'the desktop back on the broker',
      async () => ((await (await fetch(`${broker!.origin}/v1/tunnel/status?tunnelId=${encodeURIComponent(tunnelId ?? '')}`)).json()) as { connected?: boolean }).connected === true,
      120000,
    );
    await phone!.session.setOffline(false);
    await waitFor('the phone connected again', async () => (await connectionState()) === 'connected', 120000);

    // The phone shows the reply whole, once, and no turn running.
    await waitFor('the whole reply on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The first half of the reply. The second half of the reply.'), 60000);
    await phoneIdle('no turn running on the phone');
    const replies = (await phoneMessages()).filter((message) => message.role === 'assistant' && message.text.includes('The first half'));
    expect(replies.map((message) => message.text)).toEqual(['The first half of the reply. The second half of the reply.']);
    await phone!.screenshot('remote-phone-turns-05-after-restart');

    // A reload shows the same.
    await phone!.session.refresh();
    await waitFor('the tunnel connected after the reload', async () => (await connectionState()) === 'connected', 60000);
  });

  it('keeps a message that was not sent where it was sent, and sends it again on Retry', { timeout: 240000 }, async () => {
    await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 60000);
    // The reload opened the chat the tab had open again.
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    // The broker is down: the message is marked as not sent.
    const port = broker!.port;
    await broker!.stop();
    await waitFor('the phone noticing the broker gone', async () => (await connectionState()) !== 'connected', 60000);
    const composer = await phone!.session.find('[data-testid=phone-composer]');
    await phone!.session.click(composer);
    await phone!.session.type(composer, 'Name the shop');
    await phone!.clickText('[data-testid=phone-send]', 'Send', 'the send button');
    await waitFor('the not-sent mark', async () => (await phoneMessages()).some((message) => message.text.startsWith('Name the shop') && message.status === 'failed'), 60000);
    expect(await phone!.shownTexts('[data-testid=phone-retry]')).toEqual(['Retry']);
    await phone!.screenshot('remote-phone-turns-06-not-sent');

    // The broker is back; a later message goes out and is answered below the one not sent.
    broker = await startBroker({ staticDir: phonePageDir, port });
    await waitFor('the phone connected again', async () => (await connectionState()) === 'connected', 120000);
    provider!.enqueue(textReply('Counted seven shelves.'));
    await typeOnPhone('Count the shelves');
    await waitFor('the later answer', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Counted seven shelves.'), 60000);
    await phoneIdle('the later turn ended');
    const order = (await phoneMessages()).map((message) => message.text);
    const notSent = order.findIndex((text) => text.startsWith('Name the shop'));
    expect(notSent).toBeGreaterThanOrEqual(0);
    expect(notSent).toBeLessThan(order.indexOf('Count the shelves'));
    expect(notSent).toBeLessThan(order.indexOf('Counted seven shelves.'));

    // Retry sends it now: the desktop gets it and the reply follows it.
    provider!.enqueue(textReply('Call it The Corner Shop.'));
    await phone!.clickText('[data-testid=phone-retry]', 'Retry', 'the retry button');
    await waitFor('the answer to the retried message', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Call it The Corner Shop.'), 60000);
    await phoneIdle('the retried turn ended');
    const after = await phoneMessages();
    expect(after.filter((message) => message.text.startsWith('Name the shop')).map((message) => message.status)).toEqual(['']);
    expect(after.map((message) => message.text).indexOf('Name the shop')).toBeGreaterThan(after.map((message) => message.text).indexOf('Counted seven shelves.'));
    expect(JSON.stringify(provider!.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('Name the shop');
    await phone!.screenshot('remote-phone-turns-07-retried');
  });
});

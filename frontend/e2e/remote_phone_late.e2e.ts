// A phone that comes in while a turn waits on the user, end to end: the real
// app with a project open and Remote Control on against the test broker, and
// a phone-sized chromium on the broker's Remote Control page. The turns are
// started at the desktop (its composer, and `quorvex oneshot` in a terminal)
// and reach their approval or question before the phone opens their chat;
// the phone then shows the waiting card (and no false "Stopped by you."),
// answers it, and the turn goes on at the desktop. A phone that reloads while
// a card waits shows it again. A phone on the desk chat when the desk goes on
// to a new chat says the chat is no longer open there, and why a message sent
// in it was not sent; the new desk chat is the list's desk.
import { execFile, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { appBinary, type DataHome, type RunningApp } from './harness/app';
import { send, waitForSettledReply } from './harness/chatSteps';
import { clickCss, clickText } from './harness/roduzazedSteps';
import type { Chromium } from './harness/chromium';
import { textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { keepPhoneSuite, phoneProbes, type RunningBroker } from './remote_phone_steps';

const ORIGINAL = 'export const total = 1;\n';
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let home: DataHome | null = null;
let folder = '';
let app: RunningApp | null = null;
let phone: Chromium | null = null;

keepPhoneSuite('remote-phone-late', { 'src/app.ts': ORIGINAL, 'src/side.ts': 'export const side = 1;\n', 'README.md': '# Shop\n' }, {
  started: (stage) => ({ provider, broker, home, folder, app, phone } = stage),
});

const { phoneMessages, phoneShows, connectionState, typeOnPhone } = phoneProbes(() => phone!);
const stoppedNotices = async () => (await phoneMessages()).filter((message) => message.role === 'notice' && message.text.includes('Stopped by you.'));
const desktopApprove = (chat = '[data-testid=desk-chat]') => app!.session.findByText(`${chat} [data-testid=approval-row] button`, 'Approve');
const editReply = (id: string, path: string, from: string, to: string) =>
  toolCallsReply([{ id, name: 'files_make_edits', args: { edits: [{ path, exact_text_to_replace: from, replacement_text: to }] } }]);

/** The phone's way to a chat: the page, the desktop's row, then the row of the chat (by its text). */
async function openChatOnPhone(row: string): Promise<void> {
  await phone!.session.navigate(`${broker!.origin}/remote`);
  await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
  await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
  await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 30000);
  await phone!.clickText('[data-testid=project-row]', row, `the chat row "${row}"`);
  await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
}

/** Runs `quorvex oneshot` against the running app, as a person in a terminal would. */
function oneshot(prompt: string): { child: ChildProcess; done: Promise<{ code: number; stdout: string; stderr: string }> } {
  let child: ChildProcess | null = null;
  const done = new Promise<{ code: number; stdout: string; stderr: string }>((resolveRun) => {
    child = execFile(appBinary, ['oneshot', '-f', folder, prompt], { env: { ...process.env, ...home!.env }, timeout: 180000 }, (error, stdout, stderr) =>
      resolveRun({ code: error ? Number((error as { code?: number }).code ?? 1) : 0, stdout, stderr }),
    );
  });
  return { child: child!, done };
}

describe('a phone that comes in while a turn waits', () => {
  it('shows the edit approval the desktop waits on, answers it, and the turn goes on', { timeout: 180000 }, async () => {
    provider!.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Let me look at the code.'));
    provider!.enqueue(editReply('call_edit', 'src/app.ts', 'total = 1', 'total = 2'));
    provider!.enqueue(textReply('The total is 2 now.'));
    await send(app!, 'Bump the total');
    await waitFor('the approval bar on the desktop', desktopApprove, 60000);

    await openChatOnPhone('shop');
    await waitFor('the approval on the phone', phoneShows('[data-testid=phone-approval]', 'src/app.ts'), 30000);
    await waitFor('the message on the phone', phoneShows('[data-testid=phone-message][data-role=user]', 'Bump the total'), 30000);
    expect(await stoppedNotices()).toEqual([]);
    expect(await phone!.shownTexts('[data-testid=phone-stop]')).toEqual(['Stop']);
    await phone!.screenshot('remote-phone-late-01-approval');

    await phone!.clickText('[data-testid=phone-approval] button', 'Approve', 'the approve button');
    await waitFor('the answer on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The total is 2 now.'), 60000);
    await waitForSettledReply(app!, 'The total is 2 now.', 60000);
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe('export const total = 2;\n');
    expect(await desktopApprove()).toBeFalsy();
    expect(await phone!.shownTexts('[data-testid=phone-approval]')).toEqual([]);
    expect(await stoppedNotices()).toEqual([]);
    await phone!.screenshot('remote-phone-late-02-approved');
  });

  it('shows a waiting question, again after a reload, and sends the answer', { timeout: 180000 }, async () => {
    provider!.enqueue(
      toolCallsReply([
        {
          id: 'call_ask',
          name: 'user_ask_question',
          args: { questions: [{ id: 'colour', prompt: 'Which colour should the buttons be?', options: [{ id: 'blue', label: 'Blue' }, { id: 'green', label: 'Green' }] }] },
        },
      ]),
    );
    provider!.enqueue(textReply('Green it is.'));
    // The phone is on the project list when the turn starts at the desktop.
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await send(app!, 'Style the buttons');
    await waitFor('the question on the desktop', () => app!.session.findByText('[data-testid=desk-chat] [data-testid=question-card] .question-option', 'Green'), 60000);

    await openChatOnPhone('shop');
    await waitFor('the question on the phone', phoneShows('[data-testid=phone-question]', 'Which colour should the buttons be?'), 30000);
    expect(await stoppedNotices()).toEqual([]);
    await phone!.session.refresh();
    await waitFor('the tunnel connected after the reload', async () => (await connectionState()) === 'connected', 60000);
    // The reload opens the chat the tab had open again.
    await waitFor('the thread after the reload', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    await waitFor('the question on the phone after the reload', phoneShows('[data-testid=phone-question]', 'Which colour should the buttons be?'), 30000);
    await phone!.clickText('[data-testid=phone-question] button', 'Green', 'the Green option');
    await phone!.screenshot('remote-phone-late-03-question');
    await phone!.clickText('[data-testid=phone-question] button', 'Submit', 'the submit button');
    await waitFor('the answer on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Green it is.'), 60000);
    await waitForSettledReply(app!, 'Green it is.', 60000);
    expect(JSON.stringify(provider!.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('green');
  });

  it('shows a oneshot side chat with its waiting edit, and the command prints the reply once approved there', { timeout: 240000 }, async () => {
    provider!.setChooser((request) => {
      if (!request.turn) return undefined;
      const body = JSON.stringify(request.body);
      if (!body.includes('Bump the side')) return undefined;
      if (body.includes('call_side_edit')) return { role: 'oneshot', answer: textReply('The side is 2 now.') };
      if (body.includes('call_side_read')) return { role: 'oneshot', answer: editReply('call_side_edit', 'src/side.ts', 'side = 1', 'side = 2') };
      return { role: 'oneshot', answer: toolCallsReply([{ id: 'call_side_read', name: 'workspace_read_files', args: { paths: ['src/side.ts'] } }], 'Reading the side.') };
    });
    const run = oneshot('Bump the side');
    await waitFor('the side chat\'s approval on the desktop', () => desktopApprove('[data-testid=side-chat-float]'), 60000);

    await openChatOnPhone('Side chat');
    await waitFor('the oneshot message on the phone', phoneShows('[data-testid=phone-message][data-role=user]', 'Bump the side'), 30000);
    await waitFor('the side chat\'s approval on the phone', phoneShows('[data-testid=phone-approval]', 'src/side.ts'), 30000);
    expect(await stoppedNotices()).toEqual([]);
    await phone!.screenshot('remote-phone-late-04-oneshot-approval');
    await phone!.clickText('[data-testid=phone-approval] button', 'Approve', 'the approve button');
    const ran = await run.done;
    expect(ran.stderr).toBe('');
    expect(ran.code).toBe(0);
    expect(ran.stdout).toContain('The side is 2 now.');
    expect(readFileSync(join(folder, 'src/side.ts'), 'utf8')).toBe('export const side = 2;\n');
    await waitFor('the reply on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The side is 2 now.'), 60000);
    provider!.setChooser(null);
  });
});

describe('the phone\'s list of the desktop\'s chats', () => {
  it('lists the desk first, then the side chats, and tells a running chat from a finished one', { timeout: 180000 }, async () => {
    provider!.enqueue([{ text: 'Counting the stock' }, { gate: 'stock' }, { text: ' — done.' }, { finish: 'stop' }]);
    await send(app!, 'Count the stock');
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    const rows = () =>
      phone!.session.execute<{ sub: string; state: string }[]>(
        `return [...document.querySelectorAll('[data-testid=project-row]')].map((row) => ({ sub: row.querySelector('.rcp-row-sub').textContent, state: row.querySelector('[data-testid=project-state]')?.textContent ?? '' }));`,
      );
    const listed = await waitFor('the desk working and the side chat idle', async () => {
      const now = await rows();
      return now.length === 2 && now[0].state === 'Working…' && now[1].state === 'Idle' ? now : null;
    }, 30000).catch(async () => rows());
    expect(listed.map((row) => [row.sub.split(' · ')[0], row.state])).toEqual([
      ['Desk', 'Working…'],
      ['Side chat', 'Idle'],
    ]);
    await phone!.screenshot('remote-phone-late-05-chat-list');

    // In the running chat, the phone says that a message sent now waits for the turn.
    await phone!.clickText('[data-testid=project-row]', 'Desk', 'the desk row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    await waitFor('the note that a message waits for the turn', phoneShows('[data-testid=phone-interrupt-note]', 'A message sent now waits until this turn ends.'), 30000);
    expect(await phone!.shownTexts('[data-testid=phone-send]')).toEqual(['Queue']);
    provider!.release('stock');
    await waitFor('the desk reply settled', () =>
      app!.session.execute<boolean>(
        `const blocks = [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=assistant-block]')];
         const last = blocks[blocks.length - 1];
         return Boolean(last && last.innerText.includes('Counting the stock — done.') && last.dataset.blockSettled === 'true');`,
      ),
    60000);
    await waitFor('the note gone once the turn ended', async () => (await phone!.shownTexts('[data-testid=phone-interrupt-note]')).length === 0, 60000);
    expect(await phone!.shownTexts('[data-testid=phone-send]')).toEqual(['Send']);
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker again', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    await waitFor('the desk idle in the list', async () => (await rows())[0]?.state === 'Idle', 30000);
  });
  it('says the desk chat is no longer open once the desk goes on to a new chat, and why a message there was not sent', { timeout: 180000 }, async () => {
    const deskChat = () => app!.session.execute<string>(`return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
    const header = async () => (await phone!.shownTexts('[data-testid=phone-chat-folder]'))[0] ?? '';
    const before = await deskChat();
    await phone!.clickText('[data-testid=project-row]', 'Desk', 'the desk row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    expect(await header()).toBe('Desk · shop');

    // The oneshot's side chat floats over the history: it goes to the side rail first.
    await clickCss(app!, '[data-testid=side-chat-float] button[title="Dock to side rail"]', 'the side chat\'s dock button');
    await clickText(app!, '[data-testid=history-dock] .history-dock-button', 'New chat');
    await waitFor('a new desk chat', async () => ((await deskChat()) !== before ? true : null), 20000);
    await waitFor('the phone saying the chat left the desk', async () => (await header()) === 'Not open on the desktop · shop', 30000);
    await typeOnPhone('Still on the old chat?');
    const notSent = await waitFor('the reason it was not sent', async () => (await phone!.shownTexts('[data-testid=phone-not-sent]'))[0], 30000);
    expect(notSent).toBe('Not sent: This chat is not open on the desktop any more: open it there, or go back and pick an open chat. · Retry');
    await phone!.screenshot('remote-phone-late-06-left-the-desk');

    // The list's desk is the new chat now, and a message there is answered.
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker again', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    await phone!.clickText('[data-testid=project-row]', 'Desk', 'the new desk row');
    await waitFor('the new desk chat on the phone', async () => (await phone!.session.execute<string>('return document.querySelector("[data-testid=phone-thread]")?.dataset.thread ?? "";')) === (await deskChat()), 30000);
    expect(await header()).toBe('Desk · shop');
    provider!.enqueue(textReply('A fresh start.'));
    await typeOnPhone('Hello new chat');
    await waitFor('the answer in the new chat', phoneShows('[data-testid=phone-message][data-role=assistant]', 'A fresh start.'), 60000);
    await waitForSettledReply(app!, 'A fresh start.', 60000);
  });
});

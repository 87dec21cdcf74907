// Split view with a column of another folder, in the real window against the scripted provider on
// 127.0.0.1: while that column is focused the history drawer lists the window folder's chats only;
// leaving split view puts the window folder's chat back on the desk (also the second time in the
// same run, and after a restart in split view), and the other folder's column waits in the rail
// instead of floating over the desk; and so does a split view left because the window folder's
// column was deleted from the history.
import { describe, expect, it } from 'vitest';

import { makeFolder, type RunningApp } from './harness/app';
import { readyToChat, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { floatingSideChats, railTabs } from './harness/sideChatSteps';
import { chatSuite, type ChatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('quarry', { 'README.md': '# Quarry\n', 'src/stone.ts': 'export const stone = 1;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const ready = (app: RunningApp) => readyToChat(app, suite.provider, suite.folder, 'quarry');
const columns = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=split-column]')].map((c) => c.getAttribute('data-chat-id'));`);
const column = (id: string) => `[data-testid=split-column][data-chat-id="${id}"]`;
const focusedColumn = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=split-column][data-focused=true]')?.getAttribute('data-chat-id') ?? '';`);
const deskChat = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
const drawerRows = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=history-drawer-list] .history-row')].map((r) => r.dataset.threadId);`);
const drawerShown = (app: RunningApp) => js<boolean>(app, `return Boolean(document.querySelector('.history-drawer'));`);

const talkIn = (app: RunningApp, scope: string, words: string) => talkWith(suite, app, scope, words);

async function talkWith(suite: ChatSuite, app: RunningApp, scope: string, words: string) {
  const box = await waitFor(`the composer of ${scope}`, () => app.session.find(`${scope} [data-testid=composer-input]`), 20000);
  suite.provider.enqueue(textReply(`Noted: ${words}.`));
  await app.session.click(box);
  await app.session.type(box, `${words}\uE007`);
  await waitFor(`the reply in ${scope}`, async () => (await js<string>(app, `return document.querySelector(arguments[0])?.innerText ?? '';`, scope)).includes(`Noted: ${words}.`), 30000);
}

async function splitOn(app: RunningApp) {
  app.pressWindowKeys('ctrl+backslash');
  await waitFor('two columns', async () => (await columns(app)).length >= 2, 20000);
}

async function splitOff(app: RunningApp) {
  app.pressWindowKeys('ctrl+backslash');
  await waitFor('split view off', async () => (await columns(app)).length === 0, 20000);
}

/** Focuses a column the way a person does: a press on its header. */
async function focus(app: RunningApp, chat: string) {
  await app.session.click(await waitFor('the column header', () => app.session.find(`${column(chat)} .split-column-header`), 20000));
  await waitFor('the column focused', async () => (await focusedColumn(app)) === chat, 10000);
}

/** After split view: the window folder's chat is on the desk, and the other folder's chat waits in the rail. */
async function expectDeskBack(app: RunningApp, desk: string, other: string, step: string) {
  await waitFor(`${step}: the desk chat back`, async () => (await deskChat(app)) === desk, 15000).catch(async (error) => {
    await app.screenshot(`split-view-desk-failure-${step}-desk`);
    throw new Error(`${String(error)}; the desk shows ${await deskChat(app)}`);
  });
  await waitFor(`${step}: the other folder's chat in the rail`, async () => (await railTabs(app)).includes(other), 15000);
  // Settled: nothing floats over the desk, and the desk stays on the window folder's chat.
  await new Promise((r) => setTimeout(r, 1500));
  expect(await floatingSideChats(app), `${step}: floating panels`).toEqual([]);
  expect(await deskChat(app), `${step}: the desk`).toBe(desk);
  await app.screenshot(`split-view-desk-${step}`);
}

describe('split view with a column of another folder', () => {
  it('the drawer keeps to the window folder, and leaving split view brings its chat back to the desk, the other waiting in the rail, again and after a restart', { timeout: 420000 }, async () => {
    const elsewhere = makeFolder(suite.home, 'elsewhere', { 'NOTES.md': '# Elsewhere\n' });
    let app = await suite.start();
    await ready(app);
    await talkIn(app, '[data-testid=desk-chat]', 'the desk chat');
    await waitForSettledReply(app, 'Noted: the desk chat.');
    const desk = await waitFor('the desk chat', async () => (await deskChat(app)) || null, 10000);

    await splitOn(app);
    const other = (await columns(app)).find((id) => id !== desk)!;
    const choose = await waitFor('the column\'s folder chooser', () => app.session.findByText(`${column(other)} .column-chooser button`, 'Choose Folder'), 20000);
    app.answerNextDialog(elsewhere);
    await app.session.click(choose);
    await waitFor('the column\'s composer', () => app.session.find(`${column(other)} [data-testid=composer-input]`), 20000);
    await focus(app, other);

    // The drawer lists this folder's chats: the desk chat, not the focused column's of the other
    // folder, neither while that chat is new nor once it has a turn.
    await app.session.click(await waitFor('the history button', () => app.session.find('[aria-label="Chat history"]'), 20000));
    await waitFor('the drawer', () => drawerShown(app), 10000);
    for (const step of ['01-drawer-other-new', '01-drawer-other-talked']) {
      if (step.endsWith('talked')) await talkIn(app, column(other), 'a column elsewhere');
      await focus(app, other);
      await waitFor('the desk chat in the drawer', async () => (await drawerRows(app)).includes(desk), 15000);
      await new Promise((r) => setTimeout(r, 1500));
      await app.screenshot(`split-view-desk-${step}`);
      expect(await drawerRows(app), `${step}: the drawer rows`).not.toContain(other);
    }

    // Out of split view with the other folder's column focused, twice in one run.
    await splitOff(app);
    await expectDeskBack(app, desk, other, '02-first-leave');
    await splitOn(app);
    expect(await columns(app)).toContain(other);
    await focus(app, other);
    await splitOff(app);
    await expectDeskBack(app, desk, other, '03-second-leave');

    // A restart in split view with the other column focused, then out of split view.
    await splitOn(app);
    await focus(app, other);
    await app.stop();
    app = await suite.start();
    // Split view shows no files dock, so the folder's name shows once the window leaves it.
    await waitFor('split view back', async () => (await columns(app)).length >= 2, 30000);
    await app.screenshot('split-view-desk-04-split-after-restart');
    await splitOff(app);
    await ready(app);
    await expectDeskBack(app, desk, other, '05-leave-after-restart');

    // And a restart out of split view keeps the desk on this folder's chat.
    await app.stop();
    app = await suite.start();
    await ready(app);
    await waitFor('the desk after the restart', async () => (await deskChat(app)) === desk, 30000).catch(async (error) => {
      await app.screenshot('split-view-desk-failure-06-restart');
      throw new Error(`${String(error)}; the desk shows ${await deskChat(app)}`);
    });
    await talkIn(app, '[data-testid=desk-chat]', 'the desk after all that');
  });
});

describe('split view left as its window folder\'s column is deleted', () => {
  const suite = chatSuite('quarry', { 'README.md': '# Quarry\n' }, ['scripted-coder']);
  const ready = (app: RunningApp) => readyToChat(app, suite.provider, suite.folder, 'quarry');
  const talkIn = (app: RunningApp, scope: string, words: string) => talkWith(suite, app, scope, words);

  it('a split view left because its window folder\'s column was deleted from the history puts a chat of that folder on the desk, not the other folder\'s column', { timeout: 300000 }, async () => {
    const yonder = makeFolder(suite.home, 'yonder', { 'PLAN.md': '# Yonder\n' });
    const app = await suite.start();
    await ready(app);
    await talkIn(app, '[data-testid=desk-chat]', 'a chat to delete');
    const doomed = await waitFor('the desk chat', async () => (await deskChat(app)) || null, 10000);
    await splitOn(app);
    const cols = await columns(app);
    const other = cols.find((id) => id !== doomed)!;
    // A column that is still the chooser's takes the other folder.
    const choose = await waitFor('the column\'s folder chooser', () => app.session.findByText(`${column(other)} .column-chooser button`, 'Choose Folder'), 20000).catch(() => null);
    if (!choose) throw new Error('the fresh column has no folder chooser');
    app.answerNextDialog(yonder);
    await app.session.click(choose);
    await talkIn(app, column(other), 'a column in yonder');
    await focus(app, other);
    if (!(await drawerShown(app))) await app.session.click(await waitFor('the history button', () => app.session.find('[aria-label="Chat history"]'), 20000));
    const row = `[data-testid=history-drawer-list] .history-row[data-thread-id="${doomed}"]`;
    await app.session.pointAt(await waitFor('the doomed row', () => app.session.find(`${row} .history-row-title`), 15000));
    await app.session.click(await app.session.find(`${row} [aria-label="Delete chat"]`));
    await app.session.click(await waitFor('the question', () => app.session.findByText('[data-testid=history-delete-confirm] button', 'Delete'), 10000));
    await waitFor('split view left', async () => (await columns(app)).length === 0, 20000);
    await ready(app);
    const desk = await waitFor('a desk chat', async () => {
      const id = await deskChat(app);
      return id && id !== doomed ? id : null;
    }, 20000);
    await new Promise((r) => setTimeout(r, 1500));
    await app.screenshot('split-view-desk-07-column-deleted');
    expect(await deskChat(app), 'the desk').not.toBe(other);
    expect(await deskChat(app), 'the desk').toBe(desk);
    await waitFor('the other folder\'s chat in the rail', async () => (await railTabs(app)).includes(other), 15000);
    await talkIn(app, '[data-testid=desk-chat]', 'the folder goes on');
  });
});

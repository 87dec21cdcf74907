// Split view and the folder's chat history in the real window against the scripted provider on
// 127.0.0.1: a column's chat whose folder is chosen with the column's "Choose Folder" is listed in
// that folder's history (the drawer, the dock after split view, after a restart); and the history
// drawer, the list's form in split view, closes once the window leaves split view and does not open
// by itself when split view comes back.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { readyToChat, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('quarry', { 'README.md': '# Quarry\n', 'src/stone.ts': 'export const stone = 1;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const ready = (app: RunningApp) => readyToChat(app, suite.provider, suite.folder, 'quarry');
const columns = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=split-column]')].map((c) => c.getAttribute('data-chat-id'));`);
const column = (id: string) => `[data-testid=split-column][data-chat-id="${id}"]`;
const deskChat = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
const rowsOf = (app: RunningApp, list: 'history-dock' | 'history-drawer-list') =>
  js<string[]>(app, `return [...document.querySelectorAll('[data-testid=' + arguments[0] + '] .history-row')].map((r) => r.dataset.threadId);`, list);
const drawerShown = (app: RunningApp) => js<boolean>(app, `return Boolean(document.querySelector('.history-drawer'));`);
const dockShown = (app: RunningApp) =>
  js<boolean>(app, `const d = document.querySelector('[data-testid=history-dock]'); if (!d) return false; const r = d.getBoundingClientRect(); return r.width > 0 && r.height > 0;`);

/** A desk chat with one turn in it: the chat split view seats first. */
async function deskChatWithATurn(app: RunningApp, words: string): Promise<string> {
  suite.provider.enqueue(textReply(`Noted: ${words}.`));
  const box = await waitFor('the desk composer', () => app.session.find('[data-testid=desk-chat] [data-testid=composer-input]'), 20000);
  await app.session.click(box);
  await app.session.type(box, `${words}\uE007`);
  await waitForSettledReply(app, `Noted: ${words}.`, 30000);
  return waitFor('the desk chat', async () => (await deskChat(app)) || null, 10000);
}

/** Split view on from the keyboard; the column beside the desk chat, which has no folder yet. */
async function splitWithAFreshColumn(app: RunningApp, desk: string): Promise<string> {
  app.pressWindowKeys('ctrl+backslash');
  await waitFor('two columns', async () => (await columns(app)).length === 2, 20000);
  return (await columns(app)).find((id) => id !== desk)!;
}

/** The column's "Choose Folder", answered with `folder`, then a turn in the column. */
async function chooseFolderAndTalk(app: RunningApp, chat: string, folder: string, words: string) {
  const choose = await waitFor('the column\'s folder chooser', () => app.session.findByText(`${column(chat)} .column-chooser button`, 'Choose Folder'), 20000);
  app.answerNextDialog(folder);
  await app.session.click(choose);
  const box = await waitFor('the column\'s composer', () => app.session.find(`${column(chat)} [data-testid=composer-input]`), 20000);
  suite.provider.enqueue(textReply(`Column noted: ${words}.`));
  await app.session.click(box);
  await app.session.type(box, `${words}\uE007`);
  await waitFor('the column\'s reply', async () => (await js<string>(app, `return document.querySelector(arguments[0])?.innerText ?? '';`, column(chat))).includes(`Column noted: ${words}.`), 30000);
}

async function openDrawer(app: RunningApp) {
  if (await drawerShown(app)) return;
  await app.session.click(await waitFor('the history button', () => app.session.find('[aria-label="Chat history"]'), 20000));
  await waitFor('the drawer', () => drawerShown(app), 10000);
}

describe('split view and the folder\'s history', () => {
  it('the history drawer closes once the window leaves split view, and stays closed when split view comes back', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await ready(app);
    const desk = await waitFor('the desk chat', async () => (await deskChat(app)) || null, 20000);

    // Left by the keyboard, twice: the dock's list shows, and no drawer beside it.
    for (const round of [1, 2]) {
      const other = await splitWithAFreshColumn(app, desk);
      await waitFor('the column ready', () => app.session.findByText(`${column(other)} button`, 'Chat Only'), 20000).catch(() => null);
      await openDrawer(app);
      await app.screenshot(`split-view-history-1${round}-drawer-in-split-view`);
      app.pressWindowKeys('ctrl+backslash');
      await waitFor(`split view off (${round})`, async () => (await columns(app)).length === 0, 20000);
      await waitFor(`the dock's list (${round})`, () => dockShown(app), 20000);
      await waitFor(`the drawer closed (${round})`, async () => !(await drawerShown(app)), 5000).catch(async (error) => {
        await app.screenshot(`split-view-history-failure-drawer-left-open-${round}`);
        throw error;
      });
    }
    // Split view again: the drawer does not open by itself.
    await splitWithAFreshColumn(app, desk);
    expect(await drawerShown(app)).toBe(false);
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('split view off', async () => (await columns(app)).length === 0, 20000);
    await app.screenshot('split-view-history-13-desk-without-drawer');
  });

  it('a column\'s chat whose folder is chosen with "Choose Folder" is listed in that folder\'s history, in split view, after it and after a restart', { timeout: 300000 }, async () => {
    let app = await suite.start();
    await ready(app);
    const desk = await deskChatWithATurn(app, 'the desk chat');

    // The window's own folder chosen for the fresh column.
    const here = await splitWithAFreshColumn(app, desk);
    await chooseFolderAndTalk(app, here, suite.folder, 'a column here');
    // The side-chat rail sits above the first column's composer, clear of its text field.
    const covered = () =>
      js<boolean | null>(
        app,
        `const rail = document.querySelector('[data-testid=side-chat-dock] .side-chat-rail')?.getBoundingClientRect();
         const box = document.querySelector('[data-testid=split-column] [data-testid=composer-input]')?.getBoundingClientRect();
         if (!rail || !box || rail.width === 0) return null;
         return rail.left < box.right && rail.right > box.left && rail.top < box.bottom && rail.bottom > box.top;`,
      );
    expect(await waitFor('the rail laid out clear of the first composer', async () => ((await covered()) === false ? false : null), 5000).catch(() => covered())).toBe(false);
    await openDrawer(app);
    await waitFor('the column\'s chat in the drawer', async () => (await rowsOf(app, 'history-drawer-list')).includes(here), 20000).catch(async (error) => {
      await app.screenshot('split-view-history-failure-drawer');
      throw error;
    });
    await app.screenshot('split-view-history-01-column-in-the-drawer');

    // Out of split view the dock's list holds it too.
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('split view off', async () => (await columns(app)).length === 0, 20000);
    await waitFor('the column\'s chat in the dock', async () => (await rowsOf(app, 'history-dock')).includes(here), 20000);

    // After a restart this folder still lists its column's chat.
    await app.stop();
    app = await suite.start();
    await ready(app);
    await waitFor('the column\'s chat listed after the restart', async () => (await rowsOf(app, 'history-dock')).includes(here), 30000);
    await app.screenshot('split-view-history-03-listed-after-restart');
  });
});

// The folder's chat history in the real window against the scripted provider on 127.0.0.1: every row,
// not only the active one, shows its Archive and Delete buttons under the pointer, and they work from
// the pointer, also after a reload; a split-view chat deleted from the history leaves its column, and
// the window goes on with the chats that are left, the desk chat on the desk.
import { beforeEach, describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { clickCss, clickText } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { floatingSideChats, sideChatPanelText, sideChatWithATurn } from './harness/sideChatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('almanac', { 'README.md': '# Almanac\n', 'src/days.ts': 'export const days = 7;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
/** The history list the window shows: the dock below the files, or in split view the drawer "Chat history" opens. */
let list = 'history-dock';
const row = (id: string) => `[data-testid=${list}] .history-row[data-thread-id="${id}"]`;
const deskChat = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
const historyRows = (app: RunningApp) =>
  js<{ id: string; active: boolean; title: string }[]>(
    app,
    `return [...document.querySelectorAll('[data-testid=' + arguments[0] + '] .history-rows .history-row')].map((r) => ({ id: r.dataset.threadId, active: r.dataset.active === 'true', title: r.querySelector('.history-row-title')?.textContent ?? '' }));`,
    list,
  );
/** The rows of both forms of the list, the dock's and the drawer's. */
const anyHistoryRows = (app: RunningApp) =>
  js<string[]>(app, `return [...document.querySelectorAll('[data-testid=history-dock] .history-row, [data-testid=history-drawer-list] .history-row')].map((r) => r.dataset.threadId);`);
const columns = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=split-column]')].map((c) => c.getAttribute('data-chat-id'));`);
const railTabs = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId);`);

const ready = (app: RunningApp) => readyToChat(app, suite.provider, suite.folder, 'almanac');

/** A new desk chat from the history's "New chat", with one turn in it; its id. */
async function newChatWithATurn(app: RunningApp, words: string): Promise<string> {
  const before = await deskChat(app);
  await clickText(app, '[data-testid=history-dock] .history-dock-button', 'New chat');
  const made = await waitFor('a new desk chat', async () => {
    const id = await deskChat(app);
    return id && id !== before ? id : null;
  }, 20000);
  suite.provider.enqueue(textReply(`Noted: ${words}.`));
  await send(app, words);
  await waitForSettledReply(app, `Noted: ${words}.`, 30000);
  await waitFor('its history row', () => app.session.find(row(made)), 20000);
  return made;
}

/** Whether each of the row's buttons is shown ("visible"), after the pointer moved onto the row's title. */
async function buttonsUnderThePointer(app: RunningApp, id: string): Promise<{ archive: string; del: string }> {
  await app.session.pointAt(await app.session.find(`${row(id)} .history-row-title`));
  const look = () =>
    js<{ archive: string; del: string }>(
      app,
      `const r = document.querySelector(arguments[0]);
       const look = (label) => { const b = r?.querySelector('[aria-label="' + label + '"]'); return b ? getComputedStyle(b).visibility : 'none'; };
       return { archive: look('Archive chat'), del: look('Delete chat') };`,
      row(id),
    );
  return waitFor(`the buttons of row ${id} shown`, async () => {
    const shown = await look();
    return shown.archive === 'visible' && shown.del === 'visible' ? shown : null;
  }, 5000).catch(look);
}

describe('the rows of the folder\'s chat history', () => {
  beforeEach(() => {
    list = 'history-dock';
  });

  it('show their Archive and Delete buttons under the pointer, every row, and the buttons work from the pointer, also after a reload', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await ready(app);
    const first = await newChatWithATurn(app, 'the first chat');
    const second = await newChatWithATurn(app, 'the second chat');
    const third = await newChatWithATurn(app, 'the third chat');
    for (const round of ['at first', 'after a reload']) {
      const rows = await waitFor(`the rows (${round})`, async () => {
        const found = await historyRows(app);
        return [first, second, third].every((id) => found.some((r) => r.id === id)) ? found : null;
      }, 20000);
      for (const entry of rows.filter((r) => [first, second, third].includes(r.id))) {
        expect(await buttonsUnderThePointer(app, entry.id), `${entry.active ? 'the active' : 'another'} row ${round}`).toEqual({ archive: 'visible', del: 'visible' });
      }
      await app.screenshot(`history-rows-0${round === 'at first' ? 1 : 2}-buttons-under-the-pointer`);
      if (round === 'at first') {
        await js(app, 'window.__beforeReload = true; location.reload();');
        await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
        await ready(app);
      }
    }
    // From the pointer: archive a row that is not the active one, then delete another after its question.
    const active = await waitFor('the active row', async () => (await historyRows(app)).find((r) => r.active)?.id ?? null, 20000);
    const [archived, deleted] = [first, second, third].filter((id) => id !== active);
    await buttonsUnderThePointer(app, archived);
    await app.session.click(await app.session.find(`${row(archived)} [aria-label="Archive chat"]`));
    await waitFor('the archived row gone from the list', async () => !(await historyRows(app)).some((r) => r.id === archived), 15000);
    await buttonsUnderThePointer(app, deleted);
    await app.session.click(await app.session.find(`${row(deleted)} [aria-label="Delete chat"]`));
    await app.session.click(await waitFor('the question', () => app.session.findByText('[data-testid=history-delete-confirm] button', 'Delete'), 10000));
    await waitFor('the deleted row gone', async () => !(await historyRows(app)).some((r) => r.id === deleted), 15000);
    expect((await historyRows(app)).some((r) => r.id === active)).toBe(true);
    await app.screenshot('history-rows-03-archived-and-deleted-by-pointer');
  });

  it('a split-view chat deleted from the history leaves its column; the desk chat stays on the desk and the others stay open', { timeout: 300000 }, async () => {
    const app = await suite.start();
    await ready(app);
    const desk = await newChatWithATurn(app, 'the desk chat');
    // Two side chats of the folder, each with a turn; split view seats them beside the desk chat.
    const one = await sideChatWithATurn(app, suite.provider, 'the first column');
    const two = await sideChatWithATurn(app, suite.provider, 'the second column');
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('three columns', async () => (await columns(app)).length === 3, 20000);
    expect(new Set(await columns(app))).toEqual(new Set([desk, one, two]));
    expect((await columns(app))[0]).toBe(desk);
    // Split view shows the history in its drawer.
    list = 'history-drawer-list';
    await app.session.click(await waitFor('the history button', () => app.session.find('[aria-label="Chat history"]'), 20000));
    for (const id of [desk, one, two]) await waitFor('each chat\'s history row', () => app.session.find(row(id)), 20000);
    await app.screenshot('history-rows-04-three-columns');

    const deleteFromHistory = async (id: string) => {
      await buttonsUnderThePointer(app, id);
      await app.session.click(await app.session.find(`${row(id)} [aria-label="Delete chat"]`));
      await app.session.click(await waitFor('the question', () => app.session.findByText('[data-testid=history-delete-confirm] button', 'Delete'), 10000));
    };
    /** Nowhere in the window: no column, rail tab, panel, desk or history row. */
    const gone = async (id: string) =>
      !(await columns(app)).includes(id) && !(await railTabs(app)).includes(id) && (await deskChat(app)) !== id && !(await anyHistoryRows(app)).includes(id);

    // The first added column deleted: two columns are left, the desk chat's first.
    await deleteFromHistory(one);
    await waitFor('the deleted column gone', () => gone(one), 20000);
    await waitFor('two columns left', async () => (await columns(app)).length === 2, 20000);
    expect(await columns(app)).toEqual([desk, two]);
    await app.screenshot('history-rows-05-column-deleted');

    // The other added column deleted: the window leaves split view with the desk chat on the desk.
    await deleteFromHistory(two);
    await waitFor('the second deleted column gone', () => gone(two), 20000);
    await waitFor('the desk chat on the desk', async () => (await columns(app)).length === 0 && (await deskChat(app)) === desk, 20000);
    await waitFor('its conversation on the desk', async () => (await js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.innerText ?? '';`)).includes('Noted: the desk chat.'), 20000);
    expect(await anyHistoryRows(app)).toContain(desk);
    await app.screenshot('history-rows-06-desk-after-deletes');

    // After a restart the window is as it was left: the desk chat on the desk, no deleted chat anywhere.
    await app.stop();
    const again = await suite.start();
    await ready(again);
    await waitFor('the desk chat after the restart', async () => (await deskChat(again)) === desk, 30000);
    expect(await columns(again)).toEqual([]);
    for (const id of [one, two]) expect(await railTabs(again)).not.toContain(id);
    await again.screenshot('history-rows-07-after-restart');
  });

  it('a side chat deleted from the history while it works is stopped and closed, and stays gone after a restart', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await ready(app);
    const side = await sideChatWithATurn(app, suite.provider, 'a chat to delete');
    // Its next turn is under way: the provider sends a little and then nothing until the turn is stopped.
    suite.provider.enqueue([{ text: 'Thinking it over' }, { stall: true }]);
    const abandonedBefore = suite.provider.abandoned();
    const box = await waitFor('its composer', () => app.session.find(`[data-testid=side-chat-float][data-room-id="${side}"] [data-testid=composer-input]`));
    await app.session.click(box);
    await app.session.type(box, 'Think it over slowly\uE007');
    await waitFor('the turn under way', async () => (await sideChatPanelText(app, side)).includes('Thinking it over'), 30000);
    // Docked in the rail, its panel no longer lies over the history.
    await clickCss(app, `[data-testid=side-chat-float][data-room-id="${side}"] [aria-label="Dock to side rail"]`);
    await waitFor('docked', async () => !(await floatingSideChats(app)).includes(side), 15000);
    await waitFor('its history row', () => app.session.find(row(side)), 20000);
    await buttonsUnderThePointer(app, side);
    await app.session.click(await app.session.find(`${row(side)} [aria-label="Delete chat"]`));
    await app.session.click(await waitFor('the question', () => app.session.findByText('[data-testid=history-delete-confirm] button', 'Delete'), 10000));
    await waitFor('the side chat gone from the window', async () =>
      !(await railTabs(app)).includes(side) && !(await floatingSideChats(app)).includes(side) && !(await anyHistoryRows(app)).includes(side),
    20000);
    // Its turn stopped with it: the model's stream was closed rather than left running for a deleted chat.
    await waitFor('the deleted chat\'s turn stopped', async () => suite.provider.abandoned() > abandonedBefore, 20000);
    await app.screenshot('history-rows-08-working-side-chat-deleted');
    await app.stop();
    const again = await suite.start();
    await ready(again);
    await waitFor('the history back', async () => (await anyHistoryRows(again)).length > 0, 30000);
    expect(await anyHistoryRows(again)).not.toContain(side);
    expect(await railTabs(again)).not.toContain(side);
    expect(await floatingSideChats(again)).not.toContain(side);
  });
});

// Side chats of the desk in the real app against the scripted provider on 127.0.0.1: an archived
// side chat leaves the rail whichever way it was archived, and a side chat left floating comes
// back floating where it was after a restart, while a docked one comes back docked.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder } from './harness/chatSteps';
import { clickCss, clickText } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('jetty', { 'README.md': '# Jetty\n', 'src/main.ts': 'export const pier = 3;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const floating = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);
const railTabs = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId);`);

async function ready(app: RunningApp) {
  await openOrFindFolder(app, suite.folder, 'jetty');
  const seen = await waitFor('the composer or the start view', async () =>
    (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
  20000);
  if (seen === 'start') await connectEndpoint(app, suite.provider, 'scripted-coder');
}

/** A new side chat with one turn in it; its id. */
async function sideChatWithATurn(app: RunningApp, words: string): Promise<string> {
  const before = await floating(app);
  await clickCss(app, '.dock-add');
  await clickText(app, '.dock-menu-item', 'New side chat');
  const room = await waitFor('a floating side chat', async () => (await floating(app)).find((id) => !before.includes(id)), 20000);
  suite.provider.enqueue(textReply(`Noted: ${words}.`));
  const box = await waitFor('its composer', () => app.session.find(`[data-testid=side-chat-float][data-room-id="${room}"] [data-testid=composer-input]`));
  await app.session.click(box);
  await app.session.type(box, `${words}\uE007`);
  await waitFor(`the reply in the side chat`, async () =>
    (await js<string>(app, `return document.querySelector('[data-testid=side-chat-float][data-room-id="${room}"]')?.innerText ?? '';`)).includes(`Noted: ${words}.`),
  30000);
  return room;
}

describe('side chats of the desk', () => {
  it('an archived side chat leaves the rail, archived from its tab, its panel or the history', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await ready(app);
    const ways: { name: string; archive: (room: string) => Promise<void> }[] = [
      { name: 'the rail tab', archive: async (room) => {
        await clickCss(app, `[data-testid=side-chat-float][data-room-id="${room}"] [aria-label="Dock to side rail"]`);
        await waitFor('docked', async () => !(await floating(app)).includes(room));
        await clickCss(app, `.dock-tab[data-room-id="${room}"] .dock-tab-dismiss`);
      } },
      { name: 'the panel', archive: async (room) => {
        await clickCss(app, `[data-testid=side-chat-float][data-room-id="${room}"] [aria-label="Archive"]`);
      } },
      { name: 'the history', archive: async (room) => {
        await clickCss(app, `[data-testid=side-chat-float][data-room-id="${room}"] [aria-label="Dock to side rail"]`);
        await waitFor('docked', async () => !(await floating(app)).includes(room));
        await waitFor('its history row', () => app.session.find(`[data-testid=history-dock] .history-row[data-thread-id="${room}"]`), 20000);
        // The row's buttons show while the pointer is on the row.
        await js(app, `document.querySelector('[data-testid=history-dock] .history-row[data-thread-id="' + arguments[0] + '"] [aria-label="Archive chat"]').click();`, room);
      } },
    ];
    for (const way of ways) {
      const room = await sideChatWithATurn(app, `archive me from ${way.name}`);
      await way.archive(room);
      await waitFor(`the side chat gone from the rail after archiving from ${way.name}`, async () => {
        const [tabs, panels] = [await railTabs(app), await floating(app)];
        return !tabs.includes(room) && !panels.includes(room);
      }, 15000).catch(async (error) => {
        await app.screenshot(`desk-side-chats-failure-${way.name.replace(/\W+/g, '-')}`);
        throw error;
      });
    }
    await app.screenshot('desk-side-chats-01-archived-all-ways');
  });

  it('a side chat left floating comes back floating where it was after a restart; a docked one comes back docked', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await ready(app);
    const left = await sideChatWithATurn(app, 'keep me floating');
    const docked = await sideChatWithATurn(app, 'keep me docked');
    await clickCss(app, `[data-testid=side-chat-float][data-room-id="${docked}"] [aria-label="Dock to side rail"]`);
    await waitFor('docked', async () => !(await floating(app)).includes(docked));
    const place = (room: string) =>
      js<{ x: number; y: number; w: number; h: number } | null>(
        app,
        `const panel = document.querySelector('[data-testid=side-chat-float][data-room-id="' + arguments[0] + '"]');
         if (!panel) return null;
         const r = panel.getBoundingClientRect();
         return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height) };`,
        room,
      );
    const before = await waitFor('the floating panel', () => place(left));
    for (const round of [1, 2]) {
      await app.stop();
      app = await suite.start();
      await ready(app);
      await waitFor(`both side chats back (${round})`, async () => ((await railTabs(app)).includes(docked) && (await railTabs(app)).includes(left) ? true : null), 30000);
      const after = await waitFor(`the floating panel back (${round})`, () => place(left), 20000);
      expect(after).toEqual(before);
      expect(await floating(app)).toEqual([left]);
      expect(await js<string>(app, `return document.querySelector('.dock-tab[data-room-id="' + arguments[0] + '"]')?.dataset.minimized ?? '';`, docked)).toBe('true');
      // It shows its conversation, not an empty panel.
      await waitFor('its conversation', async () =>
        (await js<string>(app, `return document.querySelector('[data-testid=side-chat-float][data-room-id="' + arguments[0] + '"]')?.innerText ?? '';`, left)).includes('Noted: keep me floating.'),
      20000);
      await app.screenshot(`desk-side-chats-0${round + 1}-floating-after-restart`);
    }
  });
});

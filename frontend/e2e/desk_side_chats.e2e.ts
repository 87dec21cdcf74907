// Side chats of the desk in the real app against the scripted provider on 127.0.0.1: an archived
// side chat leaves the rail whichever way it was archived, a side chat left floating comes back
// floating where it was after a restart, while a docked one comes back docked, and a side chat asked
// for the moment the window shows after a restart, before the page took up its folder again, is a
// side chat of that folder.
import { spawn } from 'node:child_process';
import { realpathSync } from 'node:fs';

import { describe, expect, it } from 'vitest';

import { startApp, type RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder, send } from './harness/chatSteps';
import { clickCss } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { floatingSideChats, railTabs, sideChatWithATurn as sideChatWithATurnOf } from './harness/sideChatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('jetty', { 'README.md': '# Jetty\n', 'src/main.ts': 'export const pier = 3;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const floating = floatingSideChats;

async function ready(app: RunningApp) {
  await openOrFindFolder(app, suite.folder, 'jetty');
  const seen = await waitFor('the composer or the start view', async () =>
    (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
  20000);
  if (seen === 'start') await connectEndpoint(app, suite.provider, 'scripted-coder');
}

/**
 * Starts the app again on the suite's home and presses `keys` (a menu shortcut) on its window as soon
 * as the window is on the display: before the page has loaded and asked the core for its folder again.
 */
async function startPressingAsTheWindowShows(keys: string): Promise<RunningApp> {
  const script = `for i in $(seq 1 2000); do id=$(xdotool search --onlyvisible --name Quorvex 2>/dev/null | head -n1); if [ -n "$id" ]; then xdotool windowfocus --sync "$id" key --clearmodifiers ${keys} && exit 0; fi; sleep 0.01; done; exit 1`;
  const presser = spawn('sh', ['-c', script], { stdio: 'ignore' });
  const pressed = new Promise<number | null>((resolve) => presser.once('exit', resolve));
  const app = (suite.app = await startApp(suite.home));
  expect(await pressed).toBe(0);
  return app;
}

const bindingFolder = async (app: RunningApp, chat: string) => {
  const binding = await app.session.executeAsync<{ main?: { folder?: string } } | string | null>(
    `const done = arguments[arguments.length - 1];
     window.__QUORVEX__.core.invoke('vantor_chat_lane_binding', { request: { chatId: arguments[0] } }).then(done, (e) => done(String(e)));`,
    chat,
  );
  return typeof binding === 'string' ? binding : binding?.main?.folder ?? '';
};

const sideChatWithATurn = (app: RunningApp, words: string) => sideChatWithATurnOf(app, suite.provider, words);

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

  it('a side chat asked for as the window shows after a restart belongs to the folder the window takes up again', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await ready(app);
    await sideChatWithATurn(app, 'an earlier side chat');
    for (const round of [1, 2]) {
      const known = new Set([...(await railTabs(app)), ...(await floating(app))]);
      await app.stop();
      suite.app = null;
      // New Side Chat from the window's menu (its shortcut), pressed as soon as the window shows.
      app = suite.app = await startPressingAsTheWindowShows('ctrl+shift+n');
      await ready(app);
      const made = await waitFor(`the side chat made at the start (${round})`, async () => {
        const ids = [...new Set([...(await railTabs(app)), ...(await floating(app))])];
        return ids.find((id) => !known.has(id)) ?? null;
      }, 30000);
      await app.screenshot(`desk-side-chats-0${round + 3}-side-chat-at-the-start`);
      // The core bound it to the folder, and the window files it under that folder, not under "Other".
      expect(await bindingFolder(app, made)).toBe(realpathSync(suite.folder));
      await waitFor('the rail groups it under the folder', async () => {
        const groups = await js<{ label: string; rooms: string[] }[]>(
          app,
          `return [...document.querySelectorAll('.dock-bucket')].map((b) => ({ label: b.querySelector('.dock-bucket-label')?.textContent ?? '', rooms: [...b.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId) }));`,
        );
        const group = groups.find((g) => g.rooms.includes(made));
        return group && group.label.toLowerCase() === 'jetty' ? true : null;
      }, 20000);
      // Its panel names the folder, and a turn in it works on the folder's files.
      const panel = `[data-testid=side-chat-float][data-room-id="${made}"]`;
      if (!(await floating(app)).includes(made)) await clickCss(app, `.dock-tab[data-room-id="${made}"] .dock-tab-main`);
      await waitFor('its panel', () => app.session.find(panel), 20000);
      const named = await waitFor('its folder named', async () => (await js<string>(app, `return document.querySelector(arguments[0] + ' .feed-folder-name')?.textContent ?? '';`, panel)) || null, 20000);
      expect(named).toBe('jetty');
      suite.provider.enqueue(textReply(`Working in jetty (${round}).`));
      const box = await waitFor('its composer', () => app.session.find(`${panel} [data-testid=composer-input]`));
      await app.session.click(box);
      await app.session.type(box, `Where are we? ${round}\uE007`);
      await waitFor('its reply', async () => (await js<string>(app, `return document.querySelector(arguments[0])?.innerText ?? '';`, panel)).includes(`Working in jetty (${round}).`), 30000);
      const asked = suite.provider.requests.filter((request) => request.turn).at(-1);
      expect(JSON.stringify(asked?.body ?? {})).toContain(realpathSync(suite.folder));
    }
  });

  it('New Chat pressed as the window shows after a restart is a chat of the folder the window takes up again', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await ready(app);
    const deskChat = () => js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
    for (const round of [1, 2]) {
      const before = await waitFor('the desk chat', deskChat);
      await app.stop();
      suite.app = null;
      app = await startPressingAsTheWindowShows('ctrl+n');
      await ready(app);
      const made = await waitFor(`a new desk chat (${round})`, async () => {
        const id = await deskChat();
        return id && id !== before ? id : null;
      }, 30000);
      expect(await bindingFolder(app, made)).toBe(realpathSync(suite.folder));
      suite.provider.enqueue(textReply(`The desk works in jetty (${round}).`));
      await send(app, `Where is the desk? ${round}`);
      await waitFor('the reply on the desk', async () => (await js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.innerText ?? '';`)).includes(`The desk works in jetty (${round}).`), 30000);
      await app.screenshot(`desk-side-chats-0${round + 5}-new-chat-at-the-start`);
    }
  });
});

// A folder connected beside a side chat's own, in the real app against the scripted provider on
// 127.0.0.1: its access is a switch that shows which way it stands (its knob, its checked state and
// its words), its tooltip says what a click does, each click changes what the core lets the chat
// do, the sheet is drawn where the pointer reaches it, and the access is kept over a restart.
import { realpathSync } from 'node:fs';

import { describe, expect, it } from 'vitest';

import { makeFolder, type RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder } from './harness/chatSteps';
import { clickCss, clickText } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('jetty', { 'README.md': '# Jetty\n', 'src/main.ts': 'export const pier = 3;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const floating = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);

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

describe('the access of a connected folder', () => {
  it('a connected folder\'s access is a switch that shows which way it stands, kept by the core and over a restart', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await ready(app);
    const lib = makeFolder(suite.home, 'lib', { 'shared.ts': 'export const rope = 1;\n' });
    const room = await sideChatWithATurn(app, 'connect the lib');
    const panel = `[data-testid=side-chat-float][data-room-id="${room}"]`;
    const sheetSwitch = `${panel} .folder-sheet [role=switch]`;
    const openSheet = async () => {
      if (!(await app.session.findAll(`${panel} .folder-sheet`)).length) await clickCss(app, `${panel} .folder-rail-chip`);
      await waitFor('the folder sheet', () => app.session.find(`${panel} .folder-sheet`));
    };
    await openSheet();
    app.answerNextDialog(lib);
    await clickText(app, `${panel} .folder-sheet button`, 'Connect additional folder');
    const shown = () =>
      js<{ role: string; checked: string; label: string; state: string; title: string } | null>(
        app,
        `const s = document.querySelector(arguments[0]);
         return s ? { role: s.getAttribute('role'), checked: s.getAttribute('aria-checked'), label: s.getAttribute('aria-label'), state: s.innerText.trim(), title: s.title } : null;`,
        sheetSwitch,
      );
    const writable = async () => {
      const binding = await app.session.executeAsync<{ attached?: { folder: string; isWritable: boolean }[] } | null>(
        `const done = arguments[arguments.length - 1];
         window.__QUORVEX__.core.invoke('vantor_chat_lane_binding', { request: { chatId: arguments[0] } }).then(done, () => done(null));`,
        room,
      );
      return binding?.attached?.find((entry) => entry.folder === realpathSync(lib))?.isWritable ?? null;
    };
    const expectSwitch = async (on: boolean, when: string) => {
      const seen = await waitFor(`the switch ${on ? 'on' : 'off'} ${when}`, async () => {
        const s = await shown();
        return s && s.checked === String(on) ? s : null;
      }, 15000);
      expect(seen, when).toEqual({
        role: 'switch',
        checked: String(on),
        label: 'Allow changes in lib',
        state: on ? 'Read & Write' : 'Read Only',
        title: on ? 'Read & Write: the chat may change files here. Click to make the folder read only.' : 'Read Only: the chat may read files here but not change them. Click to allow changes.',
      });
      expect(await writable(), when).toBe(on);
    };
    await expectSwitch(false, 'once connected');
    // The sheet is drawn inside the panel, all of it where the pointer can reach it.
    const inside = await js<boolean>(
      app,
      `const sheet = document.querySelector(arguments[0] + ' .folder-sheet').getBoundingClientRect();
       const box = document.querySelector(arguments[0]).getBoundingClientRect();
       return sheet.top >= box.top && sheet.bottom <= box.bottom && sheet.left >= box.left && sheet.right <= box.right;`,
      panel,
    );
    expect(inside).toBe(true);
    await app.screenshot('folder-access-01-read-only');
    for (const on of [true, false, true]) {
      await clickCss(app, sheetSwitch);
      await expectSwitch(on, 'after a click');
    }
    await app.screenshot('folder-access-02-read-write');
    await app.stop();
    app = await suite.start();
    await ready(app);
    if (!(await floating(app)).includes(room)) await clickCss(app, `.dock-tab[data-room-id="${room}"] .dock-tab-main`);
    await openSheet();
    await expectSwitch(true, 'after a restart');
  });
});

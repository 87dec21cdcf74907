// The menus of a chat in the real window against the scripted provider on 127.0.0.1.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder } from './harness/chatSteps';
import { clickCss, clickText } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('quay', { 'README.md': '# Quay\n', 'src/dock.ts': 'export const berth = 7;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const floating = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);
const railTabs = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId);`);

async function ready(app: RunningApp) {
  await openOrFindFolder(app, suite.folder, 'quay');
  const seen = await waitFor('the composer or the start view', async () =>
    (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
  20000);
  if (seen === 'start') await connectEndpoint(app, suite.provider, 'scripted-coder');
}

const panelText = (app: RunningApp, room: string) =>
  js<string>(app, `return document.querySelector('[data-testid=side-chat-float][data-room-id="' + arguments[0] + '"]')?.innerText ?? '';`, room);

async function sideChatWithATurn(app: RunningApp, words: string): Promise<string> {
  const before = await floating(app);
  await clickCss(app, '.dock-add');
  await clickText(app, '.dock-menu-item', 'New side chat');
  const room = await waitFor('a floating side chat', async () => (await floating(app)).find((id) => !before.includes(id)), 20000);
  suite.provider.enqueue(textReply(`Noted: ${words}.`));
  const box = await waitFor('its composer', () => app.session.find(`[data-testid=side-chat-float][data-room-id="${room}"] [data-testid=composer-input]`));
  await app.session.click(box);
  await app.session.type(box, `${words}\uE007`);
  await waitFor('the reply in the side chat', async () => (await panelText(app, room)).includes(`Noted: ${words}.`), 30000);
  return room;
}

const deskFeed = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=desk-chat] [data-testid=thread-feed]')?.innerText ?? '';`);
const historyTitle = (app: RunningApp, id: string) =>
  js<string>(app, `return document.querySelector('[data-testid=history-dock] .history-row[data-thread-id="' + arguments[0] + '"] .history-row-title')?.textContent ?? '';`, id);

/** Forks the side chat through the menu `open` shows, into the window's folder; the fork's id. */
async function forkThrough(app: RunningApp, source: string, open: () => Promise<void>, item: string): Promise<string> {
  const before = new Set([...(await floating(app)), ...(await railTabs(app))]);
  await open();
  app.answerNextDialog(suite.folder);
  await clickText(app, item, 'Fork this chat');
  const fork = await waitFor('the fork floating', async () => (await floating(app)).find((id) => !before.has(id)), 20000);
  expect(fork).not.toBe(source);
  return fork;
}

describe('the menus of a chat', () => {
  it('"Fork this chat" makes a new side chat with the conversation, listed in the history, that goes on and comes back after a restart', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await ready(app);
    const source = await sideChatWithATurn(app, 'count the berths');
    await waitFor('the source titled', async () => (await historyTitle(app, source)) === 'count the berths', 30000);
    const ways = [
      { name: 'the panel', item: '.chat-menu-item, [role=menuitem]', open: () => clickCss(app, `[data-testid=side-chat-float][data-room-id="${source}"] [aria-label="More"]`) },
      { name: 'the add-chat menu', item: '.dock-menu-item', open: async () => {
        await clickCss(app, `[data-testid=side-chat-float][data-room-id="${source}"]`);
        await clickCss(app, '.dock-add');
      } },
    ];
    const forks: string[] = [];
    for (const way of ways) {
      const fork = await forkThrough(app, source, way.open, way.item);
      forks.push(fork);
      await waitFor(`the fork through ${way.name} shows the conversation`, async () => (await panelText(app, fork)).includes('Noted: count the berths.'), 20000);
      await waitFor(`the fork through ${way.name} listed in the history`, async () => (await historyTitle(app, fork)) === 'count the berths (fork)', 20000);
      await app.screenshot(`chat-menus-01-forked-through-${way.name.replace(/\W+/g, '-')}`);
      // The fork goes on from the conversation it copied; the source keeps its own.
      suite.provider.enqueue(textReply(`Fork ${forks.length} counted nine.`));
      const box = await waitFor('the fork composer', () => app.session.find(`[data-testid=side-chat-float][data-room-id="${fork}"] [data-testid=composer-input]`));
      await app.session.click(box);
      await app.session.type(box, `and the moorings?\uE007`);
      await waitFor('the fork reply', async () => (await panelText(app, fork)).includes(`Fork ${forks.length} counted nine.`), 30000);
      const asked = suite.provider.requests.filter((request) => request.turn).at(-1)!;
      expect(JSON.stringify(asked.body.messages)).toContain('count the berths');
      await clickCss(app, `[data-testid=side-chat-float][data-room-id="${fork}"] [aria-label="Dock to side rail"]`);
      await waitFor('the fork docked', async () => !(await floating(app)).includes(fork));
    }
    await app.stop();
    app = await suite.start();
    await ready(app);
    for (const fork of forks) {
      await waitFor('the fork back in the rail and the history after a restart', async () => (await railTabs(app)).includes(fork) && (await historyTitle(app, fork)) === 'count the berths (fork)', 30000);
    }
    expect(await railTabs(app)).toContain(source);
    await app.screenshot('chat-menus-02-forks-after-restart');
  });

  it('the "Delete?" of the latest message opens inside the window, its "Yes" takes the message away, also after a reload', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await ready(app);
    // A desk chat long enough that its latest message sits at the foot of the window.
    const long = Array.from({ length: 14 }, (_, line) => `Line ${line + 1} of the berth list.`).join('\n\n');
    const deskBlocks = () => js<{ text: string; settled: boolean }[]>(app, `return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=assistant-block]')].map((b) => ({ text: b.innerText, settled: b.dataset.blockSettled === 'true' }));`);
    for (const round of [1, 2, 3]) {
      const reply = round === 3 ? 'The last berth is free.' : `Round ${round} listed.`;
      suite.provider.enqueue(textReply(round === 3 ? reply : `${long}\n\n${reply}`));
      const box = await waitFor('the desk composer', () => app.session.find('[data-testid=desk-chat] [data-testid=composer-input]'));
      await app.session.click(box);
      await app.session.type(box, `${round === 3 ? 'Which berth is free?' : `List the berths, round ${round}.`}\uE007`);
      await waitFor(`the desk reply "${reply}"`, async () => (await deskBlocks()).at(-1)?.text.includes(reply) && (await deskBlocks()).at(-1)?.settled, 30000);
    }
    await js(app, `document.querySelectorAll('[data-testid=desk-chat] [data-testid=assistant-block]')[2].scrollIntoView({ block: 'end' });`);
    const buttons = await app.session.findAll(`[data-testid=desk-chat] [data-testid=assistant-block] [aria-label="Delete"]`);
    expect(buttons.length).toBe(3);
    await app.session.click(buttons[2]);
    const place = await waitFor('the confirmation', () =>
      js<{ top: number; bottom: number; left: number; right: number; height: number; width: number; hit: boolean } | null>(
        app,
        `const pop = document.querySelector('.message-delete-popover');
         if (!pop) return null;
         const r = pop.getBoundingClientRect();
         const yes = [...pop.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Yes');
         const y = yes.getBoundingClientRect();
         const hit = document.elementFromPoint(y.left + y.width / 2, y.top + y.height / 2) === yes;
         return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: window.innerHeight, width: window.innerWidth, hit };`,
      ),
    );
    await app.screenshot('chat-menus-03-delete-confirmation');
    expect(place.top).toBeGreaterThanOrEqual(0);
    expect(place.bottom).toBeLessThanOrEqual(place.height);
    expect(place.right).toBeLessThanOrEqual(place.width);
    expect(place.hit, '"Yes" is what a click there reaches').toBe(true);
    await clickText(app, '.message-delete-popover button', 'Yes');
    await waitFor('the latest reply gone', async () => !(await deskFeed(app)).includes('The last berth is free.'), 20000);
    expect(await deskFeed(app)).toContain('Round 2 listed.');
    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back after the reload', async () => (await deskFeed(app)).includes('Round 2 listed.'), 30000);
    expect(await deskFeed(app)).not.toContain('The last berth is free.');
  });
});

// A long chat in the real window: while the reader stays at its end the page holds only the newest turns
// (the transcript's own list of items stays short), the row above the drawn blocks counts every earlier
// one, and paging up brings back every turn from the first, in order and once each, from the desktop's
// store. After a reload the same holds, and a turn sent then joins the end as before.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';
const TURNS = 30;
const suite = chatSuite('keptchat', { 'notes.md': '# Notes\n' }, [MODEL]);
/** A home of its own for the chat whose turns read a file first. */
const toolSuite = chatSuite('keptreads', { 'notes.md': '# Notes\n' }, [MODEL]);

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);

/** How many items the open chat's transcript holds: its list of sealed items, read through React's fiber of the feed. */
const heldItems = (app: RunningApp) =>
  js<number>(
    app,
    `const element = document.querySelector('[data-testid=thread-feed]');
     const key = element && Object.keys(element).find((name) => name.startsWith('__reactFiber'));
     const isItems = (list) => Array.isArray(list) && list.length > 0 && list.every((item) => item && typeof item === 'object' && typeof item.id === 'string' && 'type' in item);
     for (let fiber = key ? element[key] : null; fiber; fiber = fiber.return) {
       if (!fiber.memoizedProps || typeof fiber.memoizedProps.chatId !== 'string') continue;
       for (let hook = fiber.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next) if (isItems(hook.memoizedState)) return hook.memoizedState.length;
     }
     return -1;`,
  );

const label = (app: RunningApp) => js<string>(app, `return document.querySelector('.feed-load-earlier button')?.textContent ?? '';`);
const drawnMessages = (app: RunningApp) =>
  js<string[]>(app, `return Array.from(document.querySelectorAll('[data-testid=thread-feed] [data-testid=user-message]')).map((node) => node.innerText.trim().split('\\n').pop().trim());`);
const message = (turn: number) => `Tell me about part ${turn}`;
const replyOf = (turn: number) => `Part ${turn} is settled.`;

/** Clicks the row above the drawn blocks until every earlier block is drawn. */
async function pageBackToTheStart(app: RunningApp) {
  for (let pages = 0; ; pages += 1) {
    expect(pages).toBeLessThan(20);
    const state = await waitFor(
      'the row settled',
      async () => js<string>(app, `const row = document.querySelector('.feed-load-earlier'); return !row ? 'none' : row.querySelector('button') ? 'button' : null;`),
      60000,
    );
    if (state === 'none') return;
    await js(app, `document.querySelector('.feed-load-earlier button').click();`);
  }
}

async function reload(app: RunningApp) {
  await js(app, 'window.__beforeReload = true; location.reload();').catch(() => undefined);
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
}

describe('a long chat in the window', () => {
  it('holds its newest turns at the end and brings every earlier one back on paging up, also after a reload', { timeout: 600000 }, async () => {
    const { folder, provider } = suite;
    const app = await suite.start();
    await openFolder(app, folder, 'keptchat');
    await connectEndpoint(app, provider, MODEL);
    const held: number[] = [];
    for (let turn = 1; turn <= TURNS; turn += 1) {
      provider.enqueue(textReply(`${replyOf(turn)} It needs **nothing more**.\n\n\`\`\`ts\nconst part = ${turn};\n\`\`\`\n`, { pieces: 6 }));
      await send(app, message(turn));
      await waitForSettledReply(app, replyOf(turn), 60000);
      held.push(await heldItems(app));
    }
    const all = Array.from({ length: TURNS }, (_, i) => message(i + 1));
    // Two blocks a turn, the newest 13 drawn; the transcript's list is shorter than the chat once it grew long.
    await waitFor('the earlier turns let go of', async () => (await heldItems(app)) < 2 * TURNS || null, 30000);
    expect(await label(app)).toBe(`Load 13 earlier (${2 * TURNS - 13} hidden)`);
    // Never more than the 26 turns the transcript keeps before it lets the earlier ones go (a message and a reply each).
    expect(Math.max(...held)).toBeLessThanOrEqual(2 * 26);
    await app.screenshot('60-long-chat-end');

    await pageBackToTheStart(app);
    expect(await drawnMessages(app)).toEqual(all);
    expect(await js<string>(app, `return document.querySelector('[data-testid=thread-feed]').innerText;`)).toContain(replyOf(1));
    await app.screenshot('61-long-chat-paged-back');

    // A reload opens the chat at its end again, with the same count above it, and pages back the same.
    await reload(app);
    await waitForSettledReply(app, replyOf(TURNS), 60000);
    await waitFor('the earlier turns let go of after the reload', async () => (await heldItems(app)) < 2 * TURNS || null, 30000);
    expect(await label(app)).toBe(`Load 13 earlier (${2 * TURNS - 13} hidden)`);
    provider.enqueue(textReply(`${replyOf(TURNS + 1)} One more.`, { pieces: 4 }));
    await send(app, message(TURNS + 1));
    await waitForSettledReply(app, replyOf(TURNS + 1), 60000);
    expect(await label(app)).toBe(`Load 13 earlier (${2 * (TURNS + 1) - 13} hidden)`);
    await pageBackToTheStart(app);
    expect(await drawnMessages(app)).toEqual([...all, message(TURNS + 1)]);
    await app.screenshot('62-long-chat-reloaded-paged-back');
  });

  it('lets go of earlier turns whose first round read a file before the reply', { timeout: 600000 }, async () => {
    const { folder, provider } = toolSuite;
    const app = await toolSuite.start();
    await openFolder(app, folder, 'keptreads');
    await connectEndpoint(app, provider, MODEL);
    const ask = (turn: number) => `Read the notes for part ${turn}`;
    // A round that only calls a tool: its reply gets no text.
    const read = (turn: number) => toolCallsReply([{ id: `call_read_${turn}`, name: 'workspace_read_files', args: { paths: ['notes.md'] } }]);
    for (let turn = 1; turn <= TURNS; turn += 1) {
      // Two rounds a turn, each with a reply of its own: the read, then the answer.
      provider.enqueue(read(turn));
      provider.enqueue(textReply(`${replyOf(turn)} The notes say nothing more.`, { pieces: 4 }));
      await send(app, ask(turn));
      await waitForSettledReply(app, replyOf(turn), 60000);
    }
    const all = Array.from({ length: TURNS }, (_, i) => ask(i + 1));
    const everyItem = await waitFor('the earlier turns let go of', async () => {
      const held = await heldItems(app);
      return held > 0 && held < 3 * TURNS ? held : null;
    }, 30000);
    expect(everyItem).toBeLessThan(3 * TURNS);
    expect(await label(app)).toMatch(/^Load 13 earlier \(\d+ hidden\)$/);
    await app.screenshot('63-long-tool-chat-end');
    await pageBackToTheStart(app);
    expect(await drawnMessages(app)).toEqual(all);
    await app.screenshot('64-long-tool-chat-paged-back');
    await reload(app);
    await waitForSettledReply(app, replyOf(TURNS), 60000);
    await waitFor('the earlier turns let go of after the reload', async () => ((await heldItems(app)) < 3 * TURNS ? true : null), 30000);
    await pageBackToTheStart(app);
    expect(await drawnMessages(app)).toEqual(all);
  });
});

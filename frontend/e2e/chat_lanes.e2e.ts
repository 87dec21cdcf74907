// The chat lanes of the real application: a side chat floating and docked,
// the chat history switching threads, the theme, a stashed snippet found
// again, split view with an added column, and all of it back after a restart.
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { appSuite, ATLAS_FILES } from './harness/suite';
import { waitFor, type ElementRef } from './harness/webdriver';

const suite = appSuite('atlas', ATLAS_FILES);

const js = <T>(running: RunningApp, script: string, ...args: unknown[]) => running.session.execute<T>(script, ...args);

async function clickText(running: RunningApp, css: string, text: string): Promise<void> {
  const element = await waitFor(`"${text}"`, () => running.session.findByText(css, text));
  await running.session.click(element);
}

async function clickCss(running: RunningApp, css: string): Promise<void> {
  const element = await waitFor(css, () => running.session.find(css).catch(() => null));
  await running.session.click(element as ElementRef);
}

const count = (running: RunningApp, css: string) => js<number>(running, 'return document.querySelectorAll(arguments[0]).length;', css);
const deskChatId = (running: RunningApp) =>
  js<string>(running, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);

/** The folder open: through the dialog at the first start, and back by itself after each restart. */
async function openAtlas(running: RunningApp, afterRestart: boolean): Promise<void> {
  if (!afterRestart) {
    await waitFor('the get-started stage', () => running.session.findByText('h2', 'Get started'));
    running.answerNextDialog(suite.folder);
    await clickText(running, 'button', 'Open Folder');
  }
  await waitFor('the folder name', async () =>
    (await js<string>(running, `return document.querySelector('[data-testid=workspace-folder-button]')?.textContent ?? '';`)) === 'atlasChange',
  );
}

/** Opens the dock's add-chat menu and picks a choice. */
async function addChat(running: RunningApp, choice: string): Promise<void> {
  await clickCss(running, '.dock-add');
  await clickText(running, '.dock-menu-item', choice);
}

function brainStore(): string {
  const base = join(suite.home.env.XDG_CACHE_HOME, 'Quorvex', 'WorkspaceBrain');
  const dir = readdirSync(base).find((name) => name.startsWith('atlas-'));
  if (!dir) throw new Error(`no brain store for atlas under ${base}`);
  return join(base, dir, 'workspace-history.sqlite');
}

const sql = (db: string, statement: string) => execFileSync('sqlite3', [db, statement], { encoding: 'utf8' }).trim();

/** Gives two of the folder's chats a title and a finished exchange, as earlier work would have left them. */
function seedHistory(ids: string[]): void {
  const db = brainStore();
  const chats = [
    { id: ids[0], title: 'Tidy the imports', user: 'Please tidy the imports of src/main.ts.', reply: 'The imports are tidy now.', at: '2026-01-10T09:00:00.000Z' },
    { id: ids[1], title: 'Plan the release', user: 'What is left before the release?', reply: 'Two tests and the notes.', at: '2026-01-11T09:00:00.000Z' },
  ];
  for (const chat of chats) {
    const turn = `${chat.id}-turn-1`;
    const user = JSON.stringify({ role: 'user', content: chat.user }).replace(/'/g, "''");
    sql(
      db,
      `UPDATE threads SET title='${chat.title}', updated_at='${chat.at}' WHERE id='${chat.id}';
       INSERT INTO turns (id, thread_id, turn_index, user_message_json, started_at, completed_at) VALUES ('${turn}', '${chat.id}', 0, '${user}', '${chat.at}', '${chat.at}');
       INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content, created_at) VALUES
         ('${turn}-u', '${turn}-u', '${chat.id}', '${turn}', 0, 'message', 'user', '${chat.user}', '${chat.at}'),
         ('${turn}-a', '${turn}-a', '${chat.id}', '${turn}', 1, 'message', 'assistant', '${chat.reply}', '${chat.at}');`,
    );
  }
}

let sideChatId = '';
let mainChats: string[] = [];

describe('chat lanes', () => {
  it('opens a folder and a side chat that floats, docks in the rail and floats again', async () => {
    const running = await suite.start();
    await openAtlas(running, false);
    const firstDesk = await waitFor('the desk chat', async () => (await deskChatId(running)) || null);
    await running.screenshot('10-desk-chat');

    await addChat(running, 'New side chat');
    const panel = await waitFor('the floating side chat', () => running.session.find('[data-testid=side-chat-float]').catch(() => null));
    sideChatId = await js<string>(running, `return document.querySelector('[data-testid=side-chat-float]').getAttribute('data-room-id');`);
    expect(sideChatId).not.toBe('');
    expect(panel).toBeTruthy();
    // A first panel sits at the default place: 380 x 520, 28 px from the right and 36 px from the bottom.
    const box = await js<{ w: number; h: number; right: number; bottom: number }>(
      running,
      `const r = document.querySelector('[data-testid=side-chat-float]').getBoundingClientRect();
       return { w: r.width, h: r.height, right: Math.round(innerWidth - r.right), bottom: Math.round(innerHeight - r.bottom) };`,
    );
    expect(box).toEqual({ w: 380, h: 520, right: 28, bottom: 36 });
    await running.screenshot('11-side-chat-floating');

    await clickCss(running, '[data-testid=side-chat-float] [aria-label="Dock to side rail"]');
    await waitFor('the panel docked', async () => (await count(running, '[data-testid=side-chat-float]')) === 0);
    expect(await js<string>(running, `return document.querySelector('.dock-tab[data-room-id="${sideChatId}"]')?.dataset.minimized ?? '';`)).toBe('true');
    await running.screenshot('12-side-chat-docked');

    await clickCss(running, `.dock-tab[data-room-id="${sideChatId}"] .dock-tab-main`);
    await waitFor('the panel floating again', async () => (await count(running, '[data-testid=side-chat-float]')) === 1);
    await running.screenshot('13-side-chat-floating-again');

    // Two more main chats in the folder, for the history.
    await clickCss(running, `[data-testid=side-chat-float] [aria-label="Dock to side rail"]`);
    await addChat(running, 'New main chat');
    const second = await waitFor('a new desk chat', async () => {
      const id = await deskChatId(running);
      return id && id !== firstDesk ? id : null;
    });
    mainChats = [firstDesk, second];
  });

  it('lists the folder\'s chats in the history and switches between them; the side chat waits docked', async () => {
    seedHistory(mainChats);
    const running = await suite.start();
    await openAtlas(running, true);
    // Restored side chats come back docked in the rail.
    await waitFor('the docked side chat', async () => (await count(running, `.dock-tab[data-room-id="${sideChatId}"][data-minimized="true"]`)) === 1);
    expect(await count(running, '[data-testid=side-chat-float]')).toBe(0);

    await waitFor('both chats listed', async () => {
      const titles = await running.session.texts('[data-testid=history-dock] .history-row-title');
      return titles.includes('Tidy the imports') && titles.includes('Plan the release') ? titles : null;
    });
    await running.screenshot('20-history');

    const target = (await deskChatId(running)) === mainChats[0] ? mainChats[1] : mainChats[0];
    await clickCss(running, `[data-testid=history-dock] .history-row[data-thread-id="${target}"] .history-row-main`);
    await waitFor('the desk showing the chosen chat', async () => (await deskChatId(running)) === target);
    await waitFor('the active row first', async () =>
      (await js<string>(running, `return document.querySelector('[data-testid=history-dock] .history-row')?.getAttribute('data-thread-id');`)) === target,
    );
    // The desk shows the chosen chat's conversation.
    const reply = target === mainChats[0] ? 'The imports are tidy now.' : 'Two tests and the notes.';
    await waitFor('its conversation in the desk chat', async () =>
      (await js<string>(running, `return document.querySelector('[data-testid=desk-chat]')?.textContent ?? '';`)).includes(reply),
    );
    await running.screenshot('21-history-switched');
  });

  it('cycles the theme, and stashes a snippet that a search finds', async () => {
    const running = await suite.start();
    await openAtlas(running, true);
    expect(await js<string>(running, `return document.querySelector('[data-testid=theme-cycle]').getAttribute('aria-label');`)).toBe(
      'Cycle themes, currently Flexoki',
    );
    await clickCss(running, '[data-testid=theme-cycle]');
    await waitFor('the Dark theme', async () => js<boolean>(running, `return document.documentElement.classList.contains('dark') && !document.documentElement.classList.contains('theme-transitioning');`));
    expect(await js<string>(running, `return getComputedStyle(document.documentElement).getPropertyValue('--c-body-bg').trim();`)).toBe('#020202');
    await running.screenshot('30-theme-dark');

    await clickCss(running, '[data-testid=desk-chat] .snippets-add');
    const content = await waitFor('the snippet field', () => running.session.find('[aria-label="Snippet content"]').catch(() => null));
    await running.session.type(content as ElementRef, 'Release checklist: tests, notes, tag.');
    await running.session.type(await running.session.find('[aria-label="Snippet title"]'), 'Release checklist');
    await running.screenshot('31-snippet-new');
    await clickText(running, '.snippets-primary', 'Add to stash');
    await waitFor('the panel folded', async () => (await count(running, '.snippets-panel')) === 0);
    await waitFor('the toast', () => running.session.findByText('.snippet-toast span', 'Saved to snippets'));

    await clickCss(running, '[data-testid=desk-chat] .snippets-card');
    const search = await waitFor('the search field', () => running.session.find('[aria-label="Search stashed snippets"]').catch(() => null));
    await running.session.type(search as ElementRef, 'checklist');
    await waitFor('the snippet found', () => running.session.findByText('.snippets-row-title', 'Release checklist'));
    await running.screenshot('32-snippet-found');
  });

  it('switches split view on from the keyboard and adds a column', async () => {
    const running = await suite.start();
    await openAtlas(running, true);
    await waitFor('the desk chat', async () => (await deskChatId(running)) || null);
    running.pressWindowKeys('ctrl+backslash');
    await waitFor('two columns', async () => (await count(running, '[data-testid=split-column]')) === 2);
    await running.screenshot('40-split-two-columns');
    await clickText(running, '.split-add-column', 'Add chat');
    await waitFor('three columns', async () => (await count(running, '[data-testid=split-column]')) === 3);
    expect(await count(running, '.split-add-column')).toBe(0);
    await running.screenshot('41-split-three-columns');
  });

  it('finds the columns, the side chats and the theme back after a restart', async () => {
    const running = await suite.start();
    expect(await js<boolean>(running, `return document.documentElement.classList.contains('dark');`)).toBe(true);
    // The window opens in split view with its three chats, the side chat among them.
    await waitFor('three columns', async () => (await count(running, '[data-testid=split-column]')) === 3);
    const seated = await js<string[]>(running, `return Array.from(document.querySelectorAll('[data-testid=split-column]')).map((c) => c.getAttribute('data-chat-id'));`);
    expect(new Set(seated).size).toBe(3);
    expect(seated).toContain(sideChatId);
    await running.screenshot('50-restart-layout');
  });
});

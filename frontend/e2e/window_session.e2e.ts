// A first session in the real window as a new user has it, against a scripted
// OpenAI-compatible model on 127.0.0.1 that streams its tool-call arguments in
// small pieces: the Roduzazed desk before any model, an endpoint that cannot be reached, an edit approved while its
// arguments stream, the line counts of the change, the model's reasoning kept
// after the reply, "New chat" in the folder's chats, a path chip in split view,
// leaving split view, and a floating side chat when the window shrinks.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it, onTestFinished } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { refusedPort } from './harness/listeningPorts';
import { feedText, openFolder, send, typeInto, waitForSettledReply } from './harness/chatSteps';
import { byTestId, clickCss, openDesk, sidebarOpen } from './harness/roduzazedSteps';
import { startScriptedProvider, textReply, toolCallsReply, type ScriptedProvider, type Step } from './harness/scriptedProvider';
import { waitFor, type ElementRef } from './harness/webdriver';

const REPORT = 'class Report:\n    def total(self):\n        return 1\n';
const METHOD = '    def count(self):\n        return 2\n\n';
const CONTROL = '\uE009';
const RELEASE = '\uE000';

let home: DataHome;
let folder: string;
let provider: ScriptedProvider;
let app: RunningApp;

const js = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const count = (css: string) => js<number>('return document.querySelectorAll(arguments[0]).length;', css);
const deskChatId = () => js<string>(`return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);

async function click(css: string): Promise<void> {
  const element = await waitFor(css, () => app.session.find(css).catch(() => null));
  await app.session.click(element as ElementRef);
}

async function clickText(css: string, text: string): Promise<void> {
  await app.session.click(await waitFor(`"${text}"`, () => app.session.findByText(css, text)));
}

/** One tool call whose arguments arrive `size` characters at a time, as real models stream them. */
function pieceByPieceCall(id: string, name: string, args: Record<string, unknown>, size: number): Step[] {
  const json = JSON.stringify(args);
  const steps: Step[] = [{ toolCall: { index: 0, id, name, arguments: '' } }];
  for (let at = 0; at < json.length; at += size) steps.push({ toolCall: { index: 0, arguments: json.slice(at, at + size) } }, { pause: 15 });
  steps.push({ finish: 'tool_calls' }, { usage: { prompt_tokens: 1500, completion_tokens: 60, total_tokens: 1560 } });
  return steps;
}

const turnRequests = () => provider.requests.filter((request) => request.turn);

function brainStore(): string {
  const base = join(home.env.XDG_CACHE_HOME, 'Quorvex', 'WorkspaceBrain');
  const dir = readdirSync(base).find((name) => name.startsWith('stockroom-'));
  if (!dir) throw new Error(`no brain store for stockroom under ${base}`);
  return join(base, dir, 'workspace-history.sqlite');
}

const threadStatus = (id: string) => execFileSync('sqlite3', [brainStore(), `SELECT status FROM threads WHERE id='${id}';`], { encoding: 'utf8' }).trim();

/** The bounding box of an element, or null when there is none. */
const box = (css: string) =>
  js<{ left: number; top: number; right: number; bottom: number } | null>(
    `const e = document.querySelector(arguments[0]); if (!e) return null; const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };`,
    css,
  );

beforeAll(async () => {
  home = freshDataHome({ modelProvider: false });
  folder = makeFolder(home, 'stockroom', { 'inventory/report.py': REPORT, 'README.md': '# Stockroom\n' });
  provider = await startScriptedProvider(['scripted-coder']);
  app = await startApp(home);
  await openFolder(app, folder, 'stockroom');
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot(`failure-window-session-${context.task.name.replace(/[^a-z0-9]+/gi, '-').slice(0, 40)}`).catch(() => '');
    console.log('app log:', app.log().slice(-5000));
  }
});

afterAll(async () => {
  await app?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

describe('a first session in the window', () => {
  it('says plainly that an endpoint cannot be reached, then connects the one that answers', async () => {
    const session = app.session;
    await waitFor('the start view', () => session.findByText('button', 'Use a custom model endpoint (beta)'), 20000);
    // The Roduzazed desk opens from the sidebar while the chat area shows the start view.
    await openDesk(app);
    await app.screenshot('60-roduzazed-desk-before-a-model');
    await js(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
    await waitFor('the desk closed', async () => (await count(byTestId('roduzazed-desk'))) === 0);
    await clickCss(app, byTestId('roduzazed-sidebar-toggle'), 'the Roduzazed header button');
    await waitFor('the sidebar closed', async () => !(await sidebarOpen(app)));

    await session.click((await waitFor('the start view', () => session.findByText('button', 'Use a custom model endpoint (beta)'), 20000))!);
    await clickText('button', 'Custom URL');
    const refused = await refusedPort();
    onTestFinished(refused.release);
    await typeInto(app, 'endpoint-url', `http://127.0.0.1:${refused.port}/v1/chat/completions`);
    await clickText('button', 'Test connection');
    const shown = await waitFor('the connection error', async () => (await session.texts('.endpoint-dialog .settings-error'))[0], 30000);
    await app.screenshot('60-endpoint-unreachable');

    const url = await session.find('input[name="endpoint-url"]');
    await session.click(url);
    await session.type(url, `${CONTROL}a${RELEASE}`);
    await session.type(url, '\uE003');
    await waitFor('the emptied field', async () => (await js<string>(`return document.querySelector('input[name="endpoint-url"]').value;`)) === '');
    await session.type(url, provider.chatUrl);
    await clickText('button', 'Test connection');
    await waitFor('the verified connection', async () => (await session.texts('.settings-ok')).some((text) => text.startsWith('Verified')), 30000);
    await session.click(await waitFor('the model picker', () => session.find('[data-testid=model-picker]').catch(() => null), 20000) as ElementRef);
    await clickText('.picker-row-label', 'scripted-coder');
    await waitFor('the chosen model', async () => (await js<string>(`return document.querySelector('[data-testid=model-picker]')?.textContent ?? '';`)) === 'Custom endpoint: scripted-coder');
    // The failure read as one plain sentence, without the core's failure class or the client's repeated words.
    expect(shown).toBe('Could not reach the provider. Try again.');
  });

  it('names only the finished edit in the approval bar, and counts the lines the diff shows', { timeout: 120000 }, async () => {
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['inventory/report.py'] } }], 'Reading the report.'));
    provider.enqueue(
      pieceByPieceCall(
        'call_edit',
        'files_make_edits',
        { edits: [{ path: 'inventory/report.py', exact_text_to_replace: '    def total(self):', replacement_text: `${METHOD}    def total(self):` }] },
        5,
      ),
    );
    provider.enqueue(textReply('The report can count now.'));
    // Every approval row the page ever shows, as "kind · body".
    await js(`window.__approvalRows = [];
      const look = () => document.querySelectorAll('[data-testid=approval-row]').forEach((row) => {
        const seen = (row.querySelector('.approval-kind')?.textContent ?? '') + ' · ' + (row.querySelector('.approval-body')?.textContent ?? '');
        if (!window.__approvalRows.includes(seen)) window.__approvalRows.push(seen);
      });
      new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await send(app, 'Add a count method to the report');
    const approve = await waitFor('the approval naming report.py', async () => {
      const bodies = await app.session.texts('[data-testid=approval-row] .approval-body');
      return bodies.some((body) => body.includes('report.py')) ? app.session.findByText('[data-testid=approval-row] button', 'Approve') : null;
    }, 60000);
    await app.screenshot('61-approval-finished-call');
    const rows = await js<string[]>('return window.__approvalRows;');
    await app.session.click(approve);
    await waitForSettledReply(app, 'The report can count now.', 60000);
    expect(rows).toContain('1 edit · report.py');
    expect(rows.filter((row) => row !== '1 edit · report.py' && row !== '1 edit · 1 file')).toEqual([]);
    expect(readFileSync(join(folder, 'inventory/report.py'), 'utf8')).toBe(REPORT.replace('    def total(self):', `${METHOD}    def total(self):`));

    // Three lines went in and none out: the chip and the changelog say so, as the diff does.
    const chip = await waitFor('the changes chip', async () => (await app.session.texts('[data-testid=changes-chip]'))[0], 20000);
    expect(chip.replace(/\s+/g, ' ')).toBe('1 Changed +3 -0');
    await click('[data-testid=changes-chip]');
    const stats = await waitFor('the changelog', async () => {
      const added = await app.session.texts('.changes-panel .stat-added');
      return added.length > 0 ? { added, removed: await app.session.texts('.changes-panel .stat-removed') } : null;
    });
    expect(new Set(stats.added)).toEqual(new Set(['+3']));
    expect(new Set(stats.removed)).toEqual(new Set(['-0']));
    await app.screenshot('62-line-counts');
    await click('[data-testid=changes-chip]');
  });

  it('keeps the reasoning as a folded section after the reply', async () => {
    provider.enqueue([
      { reasoning: 'The user asks about the totals. ' },
      { reasoning: 'The report sums them in total().' },
      { pause: 200 },
      { text: 'The totals come from ' },
      { text: '`Report.total`.' },
      { finish: 'stop' },
      { usage: { prompt_tokens: 1200, completion_tokens: 40, total_tokens: 1240 } },
    ]);
    await send(app, 'Where do the totals come from?');
    await waitForSettledReply(app, 'Report.total', 30000);
    const section = await waitFor('the reasoning section', () =>
      js<{ open: boolean; summary: string; text: string } | null>(
        `const blocks = document.querySelectorAll('[data-testid=assistant-block]');
         const section = blocks[blocks.length - 1]?.querySelector('[data-testid=reasoning-section]');
         return section ? { open: section.open, summary: section.querySelector('summary').textContent, text: section.textContent } : null;`,
      ),
    );
    expect(section).toMatchObject({ open: false, summary: 'Reasoning' });
    expect(section!.text).toContain('The report sums them in total().');
    await app.screenshot('63-reasoning-folded');
    await js(`const sections = document.querySelectorAll('[data-testid=reasoning-section] summary'); sections[sections.length - 1].click();`);
    await waitFor('the reasoning open', () => js<boolean>(`return Array.from(document.querySelectorAll('[data-testid=reasoning-section]')).some((s) => s.open);`));
    await app.screenshot('64-reasoning-open');
  });

  let conversation = '';

  it('"New chat" keeps the previous chat listed and searchable, and archives nothing', async () => {
    conversation = await deskChatId();
    expect(conversation).not.toBe('');
    await clickText('[data-testid=history-dock] .history-dock-button', 'New chat');
    await waitFor('a new desk chat', async () => ((await deskChatId()) !== conversation ? true : null), 20000);
    await waitFor('the previous chat listed', async () => (await count(`[data-testid=history-dock] .history-row[data-thread-id="${conversation}"]`)) === 1, 5000);
    const title = (await app.session.texts(`[data-testid=history-dock] .history-row[data-thread-id="${conversation}"] .history-row-title`))[0];
    expect(await count('[data-testid=history-dock] [aria-label="Unarchive chat"]')).toBe(0);
    expect(threadStatus(conversation)).not.toBe('archived');
    await app.screenshot('65-new-chat-keeps-previous');

    await click('[data-testid=history-dock] [aria-label="Search chats in this folder"]');
    const search = await waitFor('the search field', () => app.session.find('[data-testid=history-dock] input').catch(() => null));
    await app.session.type(search as ElementRef, title.slice(0, 8));
    await waitFor('the previous chat found', async () => (await count(`[data-testid=history-dock] .history-row[data-thread-id="${conversation}"]`)) === 1, 5000);
    await app.screenshot('66-previous-chat-found');
    await click('[data-testid=history-dock] [aria-label="Search chats in this folder"]');

    await click(`[data-testid=history-dock] .history-row[data-thread-id="${conversation}"] .history-row-main`);
    await waitFor('the conversation back on the desk', async () => (await deskChatId()) === conversation, 20000);
    await waitFor('its reply', async () => (await feedText(app)).includes('Report.total'), 20000);
  });

  it('keeps a path chip in its own chat in split view, and leaving split view keeps the conversation on the desk', { timeout: 120000 }, async () => {
    // The tree's "Add to chat" attaches the file to the desk chat.
    await js(`document.querySelector('[role=treeitem][data-path="/README.md"] .tree-add-chat').click();`);
    await waitFor('the chip on the desk', async () => (await app.session.texts('[data-testid=desk-chat] .attachment-chip')).some((text) => text.includes('README.md')));

    // What each column's body shows, change by change, from the moment split view opens.
    await js(`const shown = (window.columnBodies = {});
      const note = () => {
        for (const c of document.querySelectorAll('[data-testid=split-column]')) {
          const body = c.querySelector('[data-testid=composer-input]') ? 'composer' : c.querySelector('.column-chooser') ? 'chooser' : '';
          const seen = (shown[c.getAttribute('data-chat-id')] ??= []);
          if (body && seen.at(-1) !== body) seen.push(body);
        }
      };
      window.columnBodiesObserver = new MutationObserver(note);
      window.columnBodiesObserver.observe(document.body, { childList: true, subtree: true });`);
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('two columns', async () => (await count('[data-testid=split-column]')) === 2, 20000);
    const columns = await js<string[]>(`return Array.from(document.querySelectorAll('[data-testid=split-column]')).map((c) => c.getAttribute('data-chat-id'));`);
    expect(columns).toContain(conversation);
    const other = columns.find((id) => id !== conversation)!;
    const column = (id: string) => `[data-testid=split-column][data-chat-id="${id}"]`;

    // The other column starts as chat only, with a composer of its own.
    const chooser = await waitFor('the column ready', async () =>
      (await app.session.findByText(`${column(other)} button`, 'Chat Only')) ?? ((await count(`${column(other)} [data-testid=composer-input]`)) === 1 ? 'composer' : null), 20000);
    // Until the person chooses, the column shows one body: no composer that then gives way to the chooser.
    const bodies = await js<Record<string, string[]>>('window.columnBodiesObserver.disconnect(); return window.columnBodies;');
    expect(bodies[other]).toEqual([chooser === 'composer' ? 'composer' : 'chooser']);
    if (chooser !== 'composer') await app.session.click(chooser);
    await waitFor('its composer', async () => (await count(`${column(other)} [data-testid=composer-input]`)) === 1, 20000);

    // The file attached to the conversation stays in its composer alone.
    await waitFor('the chip in the conversation', async () => (await app.session.texts(`${column(conversation)} .attachment-chip`)).some((text) => text.includes('README.md')));
    expect(await count(`${column(other)} .attachment-chip`)).toBe(0);
    await app.screenshot('67-chip-in-its-chat');

    provider.enqueue(textReply('A quick answer.'));
    const before = turnRequests().length;
    const box2 = await app.session.find(`${column(other)} [data-testid=composer-input]`);
    await app.session.click(box2);
    await app.session.type(box2, 'A quick question\uE007');
    await waitFor('the quick answer', async () => (await js<string>(`return document.querySelector(arguments[0])?.innerText ?? '';`, column(other))).includes('A quick answer.'), 30000);
    const sent = turnRequests().slice(before);
    expect(sent.length).toBeGreaterThan(0);
    expect(JSON.stringify(sent[0].body.messages.at(-1))).not.toContain('README.md');
    expect((await app.session.texts(`${column(conversation)} .attachment-chip`)).some((text) => text.includes('README.md'))).toBe(true);

    // A third column, then split view off: the conversation is the desk chat again.
    await clickText('.split-add-column', 'Add chat');
    await waitFor('three columns', async () => (await count('[data-testid=split-column]')) === 3, 20000);
    await app.screenshot('68-three-columns');
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('split view off', async () => (await count('[data-testid=split-column]')) === 0 && (await deskChatId()) !== '', 20000);
    expect(await deskChatId()).toBe(conversation);
    await waitFor('the conversation on the desk', async () => (await feedText(app)).includes('Report.total'), 20000);
    await app.screenshot('69-split-view-left');
  });

  it('keeps the composer clear of the dock, and a floating side chat wholly inside the window when the window shrinks', async () => {
    // The chats that left split view wait as tabs in the dock: the desk composer's text field and model picker stay clear of it.
    const overlapping = () =>
      js<string[] | null>(`const dock = document.querySelector('[data-testid=side-chat-dock] .side-chat-rail')?.getBoundingClientRect();
        if (!dock || !document.querySelector('.dock-tab')) return null;
        const hit = (r) => r.width > 0 && r.left < dock.right && r.right > dock.left && r.top < dock.bottom && r.bottom > dock.top;
        return ['[data-testid=desk-chat] [data-testid=composer-input]', '[data-testid=desk-chat] [data-testid=model-picker]']
          .filter((css) => { const e = document.querySelector(css); return e && hit(e.getBoundingClientRect()); });`);
    const overlaps = await waitFor('the composer laid out beside the dock', async () => ((await overlapping())?.length === 0 ? [] : null), 5000).catch(() => overlapping());
    expect(overlaps).toEqual([]);
    await app.screenshot('72-dock-beside-composer');

    const floating = () => js<string[]>(`return Array.from(document.querySelectorAll('[data-testid=side-chat-float]')).map((p) => p.getAttribute('data-room-id'));`);
    const before = await floating();
    await click('.dock-add');
    await clickText('.dock-menu-item', 'New side chat');
    const room = await waitFor('a new floating side chat', async () => (await floating()).find((id) => !before.includes(id)), 20000);
    const panelCss = `[data-testid=side-chat-float][data-room-id="${room}"]`;
    const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Quorvex'], { encoding: 'utf8' }).trim().split(/\s+/);
    execFileSync('xdotool', ['windowsize', '--sync', ids[0], '980', '680']);
    await waitFor('the smaller window', async () => (await js<number>('return innerWidth;')) <= 980, 10000);
    const view = await js<{ w: number; h: number }>('return { w: innerWidth, h: innerHeight };');
    const panel = await waitFor('the panel inside', async () => {
      const rect = await box(panelCss);
      return rect && rect.left >= 0 && rect.top >= 0 && rect.right <= view.w && rect.bottom <= view.h ? rect : null;
    }, 5000);
    expect(panel).not.toBeNull();
    await app.screenshot('70-side-chat-inside-small-window');

    // Back in split view with its three columns at this size, every column keeps its Send button,
    // SAFE chip and a text field with room to type inside it.
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('three columns', async () => (await count('[data-testid=split-column]')) === 3, 20000);
    const clippedControls = () =>
      js<string[] | null>(`const out = [];
        for (const column of document.querySelectorAll('[data-testid=split-column]')) {
          const c = column.getBoundingClientRect();
          for (const css of ['[data-testid=composer-send]', '[data-testid=yolo-chip]']) {
            const e = column.querySelector(css);
            if (!e) continue;
            const r = e.getBoundingClientRect();
            if (r.width === 0 || r.left < c.left - 0.5 || r.right > c.right + 0.5 || r.right > innerWidth) out.push(column.dataset.chatId + ' ' + css);
          }
          const field = column.querySelector('[data-testid=composer-input]');
          if (field && field.getBoundingClientRect().width < 100) out.push(column.dataset.chatId + ' text field');
        }
        return document.querySelectorAll('[data-testid=split-column] [data-testid=composer-send]').length > 0 ? out : null;`);
    const clipped = await waitFor('the columns laid out', async () => ((await clippedControls())?.length === 0 ? [] : null), 5000).catch(() => clippedControls());
    expect(clipped).toEqual([]);
    await app.screenshot('71-three-columns-980x680');
  });
});

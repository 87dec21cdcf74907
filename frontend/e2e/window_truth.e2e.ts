// What the window shows holds at its sizes and its keys work, in one start of the real app against
// the scripted provider on 127.0.0.1: every label of the files dock's header readable at the
// default size and at the smallest (Remote Control on, its broker unreachable), a dialog drawn
// above a floating side chat, Escape stopping a running turn from the composer and from the page,
// an answered question showing its answer, and the file tree following the file tabs.
import { execFileSync } from 'node:child_process';
import { describe, expect, it, onTestFinished } from 'vitest';

import { appBinary, startApp, type RunningApp } from './harness/app';
import { refusedPort } from './harness/listeningPorts';
import { connectEndpoint, feedText, lastAssistantText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { clickCss, clickText, exists } from './harness/roduzazedSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const ESCAPE = '\uE00C';
const suite = chatSuite('harbor', { 'README.md': '# Harbor\n', 'src/main.ts': 'export const depth = 42;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

function resizeWindow(width: number, height: number): void {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Quorvex'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('xdotool', ['windowsize', '--sync', ids[0], String(width), String(height)]);
}

/** The header's labels that do not show whole: cut by their own box, the header's, or lying under the tool strips. */
const clippedHeaderLabels = (app: RunningApp) =>
  js<string[] | null>(
    app,
    `const header = document.querySelector('.workspace-chrome');
     if (!header) return null;
     const h = header.getBoundingClientRect();
     const tools = document.querySelector('.workspace-chrome-host')?.getBoundingClientRect();
     const labels = [...header.querySelectorAll('.workspace-folder-name, .workspace-folder-change, .chrome-button, .rc-badge')];
     if (labels.length < 5) return null;
     const out = [];
     for (const label of labels) {
       const r = label.getBoundingClientRect();
       const name = label.textContent.trim();
       if (label.scrollWidth > label.clientWidth || r.width === 0) out.push(name + ': cut (' + label.scrollWidth + ' > ' + label.clientWidth + ')');
       else if (r.left < h.left - 0.5 || r.right > h.right + 0.5 || r.bottom > h.bottom + 0.5) out.push(name + ': outside the header');
       else if (tools && r.right > tools.left + 0.5 && r.top < tools.bottom && r.bottom > tools.top) out.push(name + ': under the tool strip');
       for (const inner of label.querySelectorAll('*')) if (inner.scrollWidth > inner.clientWidth) out.push(name + ': inner text cut');
     }
     return out;`,
  );

describe('the window tells the truth and keeps its layout', () => {
  it('keeps the header readable, draws dialogs above side chats, stops turns on Escape, shows answers and follows the tabs in the tree', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const unanswered = await refusedPort();
    onTestFinished(unanswered.release);
    const broker = `ws://127.0.0.1:${unanswered.port}/cli`;
    const app = (suite.app = await startApp(suite.home, appBinary, { QUORVEX_REMOTE_BROKER_URL: broker }));
    const session = app.session;
    await openFolder(app, suite.folder, 'harbor');
    await connectEndpoint(app, provider, 'scripted-coder');

    // Remote Control on: its broker does not answer, and the badge says so.
    await clickCss(app, '.brand-button');
    await session.click(await waitFor('the Remote Control switch', () => session.find('[data-testid=remote-control-switch] input[type=checkbox]')));
    await waitFor('the Remote Control badge', () => exists(app, '[data-testid=remote-control-badge]'), 30000);
    await session.click(await session.find('.brand-button'));
    await waitFor('the brand menu closed', async () => !(await exists(app, '[data-testid=remote-control-switch]')));

    // Every label of the files dock's header shows whole at the default size and at the smallest.
    expect(await js<{ w: number; h: number }>(app, 'return { w: outerWidth, h: outerHeight };')).toMatchObject({ w: 1584 });
    const atDefault = await waitFor('the header laid out', async () => ((await clippedHeaderLabels(app))?.length === 0 ? [] : null), 5000).catch(() => clippedHeaderLabels(app));
    expect(atDefault).toEqual([]);
    await app.screenshot('window-truth-01-header-1584x990');
    resizeWindow(980, 680);
    await waitFor('the smallest window', async () => (await js<number>(app, 'return innerWidth;')) <= 980, 10000);
    const atMinimum = await waitFor('the header laid out', async () => ((await clippedHeaderLabels(app))?.length === 0 ? [] : null), 5000).catch(() => clippedHeaderLabels(app));
    expect(atMinimum).toEqual([]);
    await app.screenshot('window-truth-02-header-980x680');
    resizeWindow(1584, 990);
    await waitFor('the default window', async () => (await js<number>(app, 'return innerWidth;')) > 1500, 10000);

    // A dialog opened over a floating side chat covers it: the panel lies under the backdrop.
    const floating = () => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);
    const before = await floating();
    await clickCss(app, '.dock-add');
    await clickText(app, '.dock-menu-item', 'New side chat');
    const room = await waitFor('a floating side chat', async () => (await floating()).find((id) => !before.includes(id)), 20000);
    await clickCss(app, '.brand-button');
    await session.click((await waitFor('the RemoteControl entry', () => session.findByText('button.brand-menu-item', 'RemoteControl')))!);
    await waitFor('the pairing sheet', () => session.findByText('h2', 'Control from your phone.'));
    const onTop = await js<string>(
      app,
      `const panel = document.querySelector('[data-testid=side-chat-float][data-room-id="' + arguments[0] + '"]').getBoundingClientRect();
       const hit = document.elementFromPoint(panel.left + 12, panel.top + 12);
       return hit?.closest('.settings-backdrop') ? 'backdrop' : hit?.closest('[data-testid=side-chat-float]') ? 'side chat' : String(hit?.className);`,
      room,
    );
    expect(onTop).toBe('backdrop');
    await app.screenshot('window-truth-03-sheet-over-side-chat');
    await session.click(await session.find('.rc-sheet .settings-close'));
    await waitFor('the sheet closed', async () => !(await exists(app, '.rc-sheet')));
    await session.click(await session.find(`[data-testid=side-chat-float][data-room-id="${room}"] [aria-label="Dock to side rail"]`));
    await waitFor('the side chat docked', async () => !(await floating()).includes(room));

    // Escape stops a running turn: in the composer, then on the page with nothing focused.
    const box = await waitFor('the desk composer', () => session.find('[data-testid=desk-chat] [data-testid=composer-input]'));
    const stopped = () => feedText(app).then((text) => text.split('Stopped by you.').length - 1);
    for (const [index, where] of ['composer', 'page'].entries()) {
      provider.enqueue([{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 40 } }]);
      await send(app, `Count for a while (${where})`);
      await waitFor('the counting reply', async () => (await lastAssistantText(app)).includes('one more'), 30000);
      if (where === 'composer') await session.type(box, ESCAPE);
      else {
        await js(app, 'document.activeElement?.blur();');
        expect(await js<string>(app, 'return document.activeElement?.tagName ?? "";')).toBe('BODY');
        app.pressWindowKeys('Escape');
      }
      await waitFor(`the turn stopped from the ${where}`, async () => (await stopped()) === index + 1, 30000);
      await waitFor('the composer idle', async () => (await js<string>(app, `return document.querySelector('[data-testid=desk-chat] [data-testid=composer-send]')?.getAttribute('title') ?? '';`)) !== 'Stop', 15000);
    }
    await app.screenshot('window-truth-04-stopped-by-escape');

    // A question answered: its row says what was chosen without being opened.
    provider.enqueue(
      toolCallsReply([
        {
          id: 'call_ask',
          name: 'user_ask_question',
          args: { questions: [{ id: 'tide', prompt: 'Which tide table should we use?', options: [{ id: 'spring', label: 'Spring tides' }, { id: 'neap', label: 'Neap tides' }] }] },
        },
      ]),
    );
    provider.enqueue(textReply('Neap tides it is.'));
    await send(app, 'Pick the tides');
    await session.click((await waitFor('the question card', () => session.findByText('[data-testid=question-card] .question-option', 'Neap tides'), 30000))!);
    await session.click((await session.findByText('[data-testid=question-card] .question-submit', 'Submit'))!);
    await waitForSettledReply(app, 'Neap tides it is.');
    const answers = await waitFor('the answer under the row', async () => {
      const shown = await session.texts('[data-testid=question-answers]');
      return shown.length > 0 ? shown : null;
    });
    expect(answers.at(-1)).toContain('Which tide table should we use?');
    expect(answers.at(-1)).toContain('Neap tides');
    await app.screenshot('window-truth-05-answer-shown');

    // The tree follows the tabs: back on the tree, the file of the last tab shown is selected and
    // it and its folder are marked.
    const row = (path: string) => waitFor(`the row of ${path}`, () => session.find(`[role=treeitem][data-path="${path}"]`));
    await session.click(await row('/src/main.ts'));
    await waitFor('the main.ts tab', () => session.findByText('.tab-name', 'main.ts'));
    await session.click((await session.findByText('.tab', 'Files'))!);
    await session.click(await row('/README.md'));
    await waitFor('the README tab', () => session.findByText('.tab-name', 'README.md'));
    await session.click((await session.findByText('.tab-name', 'main.ts'))!);
    await session.click((await session.findByText('.tab', 'Files'))!);
    const treeState = await waitFor('the tree shown', () =>
      js<{ selected: string[]; open: string[] } | null>(
        app,
        `const rows = [...document.querySelectorAll('[role=treeitem]')];
         if (!rows.length || !rows[0].getClientRects().length) return null;
         return { selected: rows.filter((r) => r.getAttribute('aria-selected') === 'true').map((r) => r.dataset.path),
                  open: rows.filter((r) => r.dataset.open === 'true').map((r) => r.dataset.path) };`,
      ),
    );
    expect(treeState).toEqual({ selected: ['/src/main.ts'], open: ['/src', '/src/main.ts'] });
    await app.screenshot('window-truth-06-tree-follows-tab');

    // Split view: the columns fill the window, the added column works in the desk's folder, and
    // every composer keeps its controls inside its frame, at the default size and the smallest.
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('two columns', async () => (await js<number>(app, 'return document.querySelectorAll("[data-testid=split-column]").length;')) === 2, 20000);
    await clickText(app, '.split-add-column', 'Add chat');
    await waitFor('three columns', async () => (await js<number>(app, 'return document.querySelectorAll("[data-testid=split-column]").length;')) === 3, 20000);
    const splitLayout = () =>
      js<{ gap: number; unbound: string[]; fields: number[]; outside: string[] } | null>(
        app,
        `const columns = [...document.querySelectorAll('[data-testid=split-column]')];
         if (columns.length !== 3 || columns.some((c) => !c.querySelector('[data-testid=composer-send]'))) return null;
         const outside = [];
         const fields = [];
         for (const column of columns) {
           const frame = column.querySelector('.chat-composer').getBoundingClientRect();
           for (const css of ['[data-testid=composer-send]', '[data-testid=yolo-chip]', '[data-testid=model-picker]', '[data-testid=composer-input]']) {
             const e = column.querySelector(css);
             const r = e.getBoundingClientRect();
             if (r.width === 0 || r.left < frame.left - 0.5 || r.right > frame.right + 0.5 || r.top < frame.top - 0.5 || r.bottom > frame.bottom + 0.5) outside.push(css + ' outside its frame');
             if (e.scrollWidth > e.clientWidth + 1 && css !== '[data-testid=composer-input]') outside.push(css + ' cut');
           }
           fields.push(Math.round(column.querySelector('[data-testid=composer-input]').getBoundingClientRect().width));
         }
         return { gap: Math.round(innerWidth - columns[2].getBoundingClientRect().right), unbound: columns.filter((c) => c.innerText.includes('No folder.')).map((c) => c.dataset.chatId), fields, outside };`,
      );
    const wide = await waitFor('the columns laid out', splitLayout, 20000);
    // The answered question, read back from the stored thread in its column, still shows its answer.
    expect(await waitFor('the stored answer', async () => (await session.texts('[data-testid=split-column] [data-testid=question-answers]')).find((t) => t.includes('Neap tides')) ?? null, 10000)).toContain('Neap tides');
    expect(wide.gap).toBeLessThanOrEqual(2);
    expect(wide.unbound).toEqual([]);
    expect(wide.outside).toEqual([]);
    expect(Math.min(...wide.fields)).toBeGreaterThanOrEqual(200);
    await app.screenshot('window-truth-07-split-1584x990');
    resizeWindow(980, 680);
    await waitFor('the smallest window', async () => (await js<number>(app, 'return innerWidth;')) <= 980, 10000);
    const narrow = await waitFor('the columns laid out small', async () => {
      const layout = await splitLayout();
      return layout && layout.outside.length === 0 ? layout : null;
    }, 5000).catch(() => splitLayout());
    expect(narrow?.outside).toEqual([]);
    expect(narrow?.gap).toBeLessThanOrEqual(2);
    await app.screenshot('window-truth-08-split-980x680');
  });
});

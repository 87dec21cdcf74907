// The window's page after its web process dies, against a scripted model on 127.0.0.1: with a
// finished turn in a chat, the page's WebKitWebProcess is killed and the window draws its shell
// again by itself, the chat listed with its title and its transcript back, in the same app process;
// what the user had open comes back with it: the file tabs (the active one, unsaved text in an editor),
// the composer's draft, and the messages queued behind a turn still running, which go out in order once
// it ends. A page that keeps dying is given up after three loads again in a minute, the reason in the log.
import { existsSync, readFileSync } from 'node:fs';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, type DataHome } from './harness/app';
import { startAppOutsideTheDriver, type AppOutsideTheDriver } from './harness/appOutsideTheDriver';
import { connectEndpoint, feedText, lastAssistantText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { startScriptedProvider, textReply, type ScriptedProvider } from './harness/scriptedProvider';
import { pageProcess, proc, webProcesses } from './harness/pageProcess';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';
const CONTROL = '\uE009';
const QUESTION = 'What does the shop sell?';
const REPLY = 'The shop sells green tea and clay cups.';
const RELOADED = "its page's web process crashed; loading the page again";
const GIVEN_UP = "its page's web process crashed again; not loaded again after 3 times in a minute";

let home: DataHome;
let provider: ScriptedProvider;
let app: AppOutsideTheDriver;

const js = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const deskChatId = () => js<string>(`return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
const historyTitle = (chat: string) =>
  js<string | null>(
    `const row = document.querySelector('[data-testid=history-dock] .history-row[data-thread-id="' + arguments[0] + '"] .history-row-title');
     return row && row.getClientRects().length > 0 ? row.textContent.trim() : null;`,
    chat,
  );

const marked = '__beforeTheCrash';

/** The window shows a new document (not the one marked before the kill) with the app's shell drawn in it. */
const shellBack = async () =>
  (await js<boolean>(`return window[arguments[0]] !== true && document.readyState === 'complete';`, marked)) &&
  (await app.session.findByText('.workspace-folder-name', 'shop')) !== null;

/** Whether WebKit has ended the current WebDriver session (it does when the page's web process dies). */
const sessionEnded = async () => {
  try {
    await js('return true;');
    return false;
  } catch (error) {
    return String(error).includes('invalid session id');
  }
};

/**
 * Kills the web process of the window's page, as the kernel kills one it ends for its memory, and once
 * WebKit has ended the WebDriver session with the page (so it was the page's process), drives the app
 * through a new one.
 */
async function killPage(gone: Set<number>): Promise<void> {
  const pid = await waitFor("the page's web process", async () => pageProcess(app, gone), 30000);
  await js(`window[arguments[0]] = true;`, marked);
  process.kill(pid, 'SIGKILL');
  gone.add(pid);
  await waitFor('the web process gone', async () => proc(pid) === null, 30000);
  await waitFor('the session ended with the page', sessionEnded, 30000);
  await app.reattach();
}

const linesOf = (text: string) => app.log().split('\n').filter((line) => line.includes(text)).length;

beforeAll(async () => {
  home = freshDataHome({ modelProvider: false });
  const folder = makeFolder(home, 'shop', { 'README.md': '# Shop\n', 'src/total.ts': 'export const total = 1;\n' });
  provider = await startScriptedProvider([MODEL]);
  app = await startAppOutsideTheDriver(home);
  await openFolder(app, folder, 'shop');
  await connectEndpoint(app, provider, MODEL);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot(`failure-page-crash-${context.task.name.replace(/[^a-z0-9]+/gi, '-').slice(0, 40)}`).catch(() => '');
    console.log('app log:', app.log().slice(-6000));
  }
});

afterAll(async () => {
  await app?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

describe('the window after its page\'s web process dies', () => {
  const killed = new Set<number>();

  it('draws the shell again with the chat and its finished turn, in the same app process', { timeout: 180000 }, async () => {
    provider.enqueue(textReply(REPLY));
    await send(app, QUESTION);
    await waitForSettledReply(app, REPLY, 60000);
    const chat = await waitFor('the desk chat', async () => (await deskChatId()) || null);
    const title = await waitFor('the chat titled in the history', async () => {
      const shown = await historyTitle(chat);
      return shown && shown !== 'New Chat' ? shown : null;
    }, 60000);
    await app.screenshot('page-crash-01-before');
    // Without a GPU the page's process paints on the CPU: Skia's GPU painting threads on Mesa's
    // software driver were seen to crash it while a page repainted.
    if (!existsSync('/dev/dri')) {
      const page = await waitFor("the page's web process", async () => pageProcess(app, killed), 30000);
      expect(readFileSync(`/proc/${page}/environ`, 'utf8').split('\0')).toContain('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1');
    }

    await killPage(killed);

    await waitFor('the shell drawn again', shellBack, 60000);
    await waitFor('the chat listed with its title', async () => (await historyTitle(chat)) === title, 30000);
    await waitFor('the finished turn in the transcript', async () => {
      const feed = await feedText(app);
      return feed.includes(QUESTION) && feed.includes(REPLY);
    }, 30000);
    expect(await deskChatId()).toBe(chat);
    expect(await js<string>(`return document.querySelector('[data-testid=model-picker]')?.textContent ?? '';`)).toBe(`Custom endpoint: ${MODEL}`);
    await app.screenshot('page-crash-02-back');
    // The same app process drew it again: no restart.
    expect(proc(app.pid)).not.toBeNull();
    expect(linesOf(RELOADED)).toBe(1);
    expect(linesOf(GIVEN_UP)).toBe(0);
  });

  it('brings back the open file tabs, an unsaved edit, the draft and the queued messages, which go out in order', { timeout: 240000 }, async () => {
    const row = (path: string) => waitFor(`the row of ${path}`, () => app.session.find(`[role=treeitem][data-path="${path}"]`));
    const tabs = () => app.session.texts('.tab-name');
    const activeTab = () => js<string>(`return document.querySelector('[data-testid=file-tab-view]')?.dataset.path ?? '';`);
    const editorText = () => js<string>(`return document.querySelector('textarea.tab-editor-text')?.value ?? '';`);
    const composerText = () => js<string>(`const box = document.querySelector('[data-testid=composer-input]'); return box ? box.value ?? '' : '';`);
    const queuedRows = () => app.session.texts('[data-testid=queued-row]');

    await app.session.click(await row('/README.md'));
    await waitFor('the readme tab', async () => (await activeTab()) === '/README.md');
    await app.session.click(await app.session.find('.tab-strip button[title="File tree"]'));
    await app.session.click(await row('/src/total.ts'));
    await waitFor('the total tab', async () => (await activeTab()) === '/src/total.ts');
    await app.session.click((await app.session.findByText('.tab-view-buttons button', 'Edit'))!);
    const editor = await waitFor('the editor', () => app.session.find('textarea.tab-editor-text'));
    await app.session.type(editor, `${CONTROL}a${CONTROL}export const total = 7;`);
    await waitFor('the unsaved tab', () => app.session.findByText('.tab-name', '* total.ts'));

    provider.enqueue([{ text: 'Counting the cups: ' }, { forever: { text: 'one more, ', everyMs: 50 } }]);
    await send(app, 'Count the cups slowly');
    await waitFor('the counting reply', async () => (await lastAssistantText(app)).includes('one more'), 30000);
    const follow = ['Then count the teapots', 'Then count the saucers'];
    for (const text of follow) await send(app, text);
    await waitFor('the queued messages', async () => (await queuedRows()).length === 2, 15000);
    const box = await app.session.find('[data-testid=composer-input]');
    await app.session.click(box);
    await app.session.type(box, 'And what about the spoons');
    const before = { tabs: await tabs(), active: await activeTab() };
    expect(before.tabs).toEqual(['README.md', '* total.ts']);
    await app.screenshot('page-crash-03-open-before');

    await killPage(killed);

    await waitFor('the shell drawn again', shellBack, 60000);
    await waitFor('the file tabs back', async () => JSON.stringify(await tabs()) === JSON.stringify(before.tabs), 30000);
    // The tab's view is drawn after the strip's names, a moment later on a loaded machine.
    await waitFor('the active tab back', async () => (await activeTab()) === '/src/total.ts', 15000);
    await waitFor('the unsaved text back', async () => (await editorText()) === 'export const total = 7;', 15000);
    await waitFor('the draft back', async () => (await composerText()) === 'And what about the spoons', 15000);
    await waitFor('the queued messages back', async () => (await queuedRows()).length === 2, 30000);
    expect((await queuedRows()).map((text) => follow.findIndex((line) => text.includes(line)))).toEqual([0, 1]);
    expect(readFileSync(`${home.root}/projects/shop/src/total.ts`, 'utf8')).toBe('export const total = 1;\n');
    await app.screenshot('page-crash-04-open-after');

    // The turn the page took up ends; the queue goes out after it, in order.
    provider.enqueue(textReply('There are three teapots.'));
    provider.enqueue(textReply('There are five saucers.'));
    // With a draft in the box its button sends; Escape there stops the turn.
    const back = await app.session.find('[data-testid=composer-input]');
    await app.session.click(back);
    await app.session.type(back, '\uE00C');
    await waitForSettledReply(app, 'There are five saucers.', 60000);
    const feed = await feedText(app);
    const order = ['Count the cups slowly', follow[0], 'There are three teapots.', follow[1], 'There are five saucers.'].map((text) => feed.indexOf(text));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(await composerText()).toBe('And what about the spoons');
    expect(linesOf(GIVEN_UP)).toBe(0);
  });

  it('is left blank once the page has died more than three times in a minute, and the log says why', { timeout: 240000 }, async () => {
    // Killed each time it is back: three loads again in the minute, then none. A machine slow enough to
    // spread the kills over more than a minute gets more loads before that.
    for (let kills = 0; linesOf(GIVEN_UP) === 0; ++kills) {
      expect(kills, 'kills without the page given up').toBeLessThan(12);
      await waitFor('the shell drawn again', shellBack, 60000);
      await killPage(killed);
      await waitFor('the app\'s answer to the kill', async () => linesOf(RELOADED) + linesOf(GIVEN_UP) === killed.size, 30000);
    }
    expect(linesOf(GIVEN_UP)).toBe(1);
    expect(linesOf(RELOADED)).toBeGreaterThanOrEqual(3);
    expect(proc(app.pid)).not.toBeNull();
    expect(webProcesses(app)).toEqual([]);
    // Nothing is drawn in the window: no web process renders its page, and no document of the app's
    // is there to find the shell in.
    expect(await app.session.findByText('.workspace-folder-name', 'shop').catch(() => null)).toBeNull();
  });
});

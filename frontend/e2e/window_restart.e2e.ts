// Nothing the user trusted to the window is lost, against a scripted model on 127.0.0.1 that, like
// LM Studio and Ollama by default, allows no calls from a page (no CORS): an OpenRouter key checked
// while OpenRouter cannot be reached says so; every message queued during a turn goes out, in order, once the user
// stops the turn; the Roduzazed desk reviews a goal with its clarifying questions on (its model call
// made by the core) and the run completes; a second run is paused by the user; an approved edit and a
// created file make the change record. Then the app really quits and starts again on the same data
// home, and the folder, its desk chat, the side chat, the columns, the bindings, the theme, the tucked
// dock, the change record with its undo and the past runs with their goals are where the user left them.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { appBinary, freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { refusedPort } from './harness/listeningPorts';
import { connectEndpoint, feedText, lastAssistantText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { deliveredReply, editReply, handOffReply, JobScripts, reviewReady, stalledReply } from './harness/jobScripts';
import {
  byTestId,
  clarifyOn,
  clickCss,
  clickText,
  heard,
  innerText,
  openDesk,
  openSidebar,
  recordJobEvents,
  rowCss,
  sidebarRows,
  startedJob,
  startFromDesk,
  waitHeard,
  waitRowStatus,
} from './harness/roduzazedSteps';
import { startScriptedProvider, textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';
const README = '# Shop\n';
const TOTAL = 'export const total = 1;\n';
const NOTES = '# Notes\n\nThe shop sells tea.\nAnd cups.\n';

let home: DataHome;
let folder: string;
let provider: ScriptedProvider;
let app: RunningApp;
/** OpenRouter's address for the app: a port on 127.0.0.1 nothing listens on, as when the machine is offline. */
let env: Record<string, string>;
let offline: Awaited<ReturnType<typeof refusedPort>> | undefined;
const scripts = new JobScripts();

const js = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const count = (css: string) => js<number>('return document.querySelectorAll(arguments[0]).length;', css);
const deskChatId = () => js<string>(`return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
const chipText = () => js<string>(`return (document.querySelector('[data-testid=changes-chip]')?.textContent ?? '').replace(/\\s+/g, ' ').trim();`);
const columnIds = () => js<string[]>(`return Array.from(document.querySelectorAll('[data-testid=split-column]')).map((c) => c.getAttribute('data-chat-id'));`);
/** A command of the core, called as the page calls it. */
const core = <T>(command: string, args: Record<string, unknown>) =>
  app.session.executeAsync<{ ok: boolean; value?: T; error?: string }>(
    `const done = arguments[arguments.length - 1];
     window.__QUORVEX__.core.invoke(arguments[0], arguments[1]).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error?.message ?? error) }));`,
    command,
    args,
  );

beforeAll(async () => {
  home = freshDataHome({ modelProvider: false });
  folder = makeFolder(home, 'shop', { 'README.md': README, 'src/total.ts': TOTAL });
  provider = await startScriptedProvider([MODEL], { cors: false });
  scripts.install(provider);
  offline = await refusedPort();
  env = { QUORVEX_OPENROUTER_URL: `http://127.0.0.1:${offline.port}/api/v1/chat/completions` };
  app = await startApp(home, appBinary, env);
  await openFolder(app, folder, 'shop');
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot(`failure-window-restart-${context.task.name.replace(/[^a-z0-9]+/gi, '-').slice(0, 40)}`).catch(() => '');
    console.log('provider roles:', JSON.stringify(provider.requests.map((request) => request.role || (request.turn ? 'turn' : 'other'))));
    console.log('app log:', app.log().slice(-6000));
  }
});

afterAll(async () => {
  await app?.stop();
  await provider?.close();
  await offline?.release();
  if (home) removeDataHome(home);
});

describe('what the user trusted to the window', () => {
  it('says that OpenRouter could not be reached when a key is saved offline', async () => {
    const box = await waitFor('the key field', () => app.session.find('input[name="start-openrouter-key"]'), 20000);
    await app.session.click(box);
    await app.session.type(box, 'sk-or-v1-0123456789abcdef');
    await clickText(app, '.provider-start-key button', 'Save');
    const shown = await waitFor('the key check failure', async () => (await app.session.texts('.settings-error'))[0], 30000);
    await app.screenshot('80-key-check-offline');
    // Soft checks: the endpoint the other cases need is connected either way.
    expect.soft(shown).toBe('Could not reach OpenRouter to check this key. Check the connection and try again.');
    // Nothing was kept: the start view still asks for a provider.
    expect.soft(await count('input[name="start-openrouter-key"]')).toBe(1);
    await connectEndpoint(app, provider, MODEL);
    await recordJobEvents(app);
  });

  it('sends every message queued during a turn, one turn after another in order, once the user stops that turn', { timeout: 150000 }, async () => {
    scripts.coding([{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 40 } }]);
    scripts.coding(textReply('The files are README.md and src/total.ts.'));
    scripts.coding(textReply('The biggest is src/total.ts.'));
    scripts.coding(textReply('Done.'));
    await send(app, 'Please count slowly');
    await waitFor('the counting reply', async () => (await lastAssistantText(app)).includes('one more'), 30000);
    const follow = ['Then list the files', 'Then name the biggest', 'Then say done'];
    for (const text of follow) await send(app, text);
    await waitFor('the queued messages', async () => (await app.session.texts('[data-testid=queued-row]')).length === 3);
    expect((await app.session.texts('[data-testid=queued-row]')).map((row) => follow.findIndex((text) => row.includes(text)))).toEqual([0, 1, 2]);
    await app.screenshot('81-queued-while-counting');
    // Past the send-now window the send button stops the turn.
    const stop = await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]').catch(() => null), 10000);
    expect(await count('[data-testid=queued-row]')).toBe(3);
    await app.session.click(stop!);
    await waitFor('the stopped turn', async () => (await feedText(app)).includes('Stopped by you.'), 30000);
    await waitForSettledReply(app, 'Done.', 60000);
    const feed = await feedText(app);
    const places = ['Stopped by you.', ...follow, 'The files are README.md', 'The biggest is', 'Done.'].map((text) => feed.indexOf(text));
    expect(places.every((place) => place >= 0)).toBe(true);
    // Each message went out after the turn before it ended: stop, first, its reply, second, its reply, third.
    const order = ['Stopped by you.', follow[0], 'The files are README.md', follow[1], 'The biggest is', follow[2], 'Done.'].map((text) => feed.indexOf(text));
    expect([...order].sort((x, y) => x - y)).toEqual(order);
    const requests = scripts.requests('coding').slice(-3).map((request) => JSON.stringify(request.body.messages));
    requests.forEach((sent, index) => {
      expect(sent).toContain(follow[index]);
      expect(sent).toContain('Please count slowly');
      if (index + 1 < follow.length) expect(sent).not.toContain(follow[index + 1]);
    });
    expect(await count('[data-testid=queued-row]')).toBe(0);
    await app.screenshot('82-queued-sent-after-stop');
  });

  let finishedJob = '';
  let pausedJob = '';

  it('reviews a goal on the Roduzazed desk through the core, against an endpoint that allows no page, and completes the run', { timeout: 180000 }, async () => {
    scripts.queue('review', reviewReady('Set the total in src/total.ts to 2.'));
    scripts.driver(handOffReply(['src/total.ts'], [], 'Set the total in src/total.ts to 2.'));
    scripts.coding(editReply('c_total', 'src/total.ts', 'total = 1', 'total = 2'));
    scripts.coding(textReply('The total is 2 now.'));
    scripts.driver(deliveredReply('The total is 2.'));
    await openDesk(app);
    // Asking clarifying questions is the default: "Continue" has the model review the goal first.
    expect(await clarifyOn(app)).toBe(true);
    await startFromDesk(app, 'Make the total two', { clarify: true });
    const job = await startedJob(app, []);
    finishedJob = job.id;
    const finished = await waitHeard(app, 'vantor://roduzazed-finished', (payload) => payload.jobId === job.id, 90000);
    expect(finished.status).toBe('done');
    expect(scripts.count('review')).toBe(1);
    expect(JSON.stringify(scripts.requests('review')[0].body.messages)).toContain('Make the total two');
    // The page itself never called the endpoint: no preflight reached it.
    expect(provider.preflights()).toBe(0);
    const row = await waitRowStatus(app, job.id, 'done', 30000);
    expect(row.text).toContain('Set the total in src/total.ts to 2.');
    expect(readFileSync(join(folder, 'src/total.ts'), 'utf8')).toBe('export const total = 2;\n');
    await app.screenshot('83-roduzazed-reviewed-and-done');
  });

  it('keeps a second run paused by the user', { timeout: 120000 }, async () => {
    const driverCalls = scripts.count('driver');
    scripts.driver(stalledReply('Weighing the next step'));
    await openDesk(app);
    await startFromDesk(app, 'Rename the shop to store', { clarify: false });
    const job = await startedJob(app, [finishedJob]);
    pausedJob = job.id;
    await scripts.waitFor('driver', driverCalls + 1);
    await waitRowStatus(app, job.id, 'running');
    await clickCss(app, `${rowCss(job.id)} ${byTestId('roduzazed-pause')}`, 'the pause button');
    await waitHeard(app, 'vantor://roduzazed-paused', (payload) => payload.jobId === job.id);
    await waitRowStatus(app, job.id, 'paused');
    expect(await innerText(app, rowCss(job.id))).toContain('Paused by you.');
    await app.screenshot('84-roduzazed-paused-by-user');
  });

  it('records an approved edit and a created file in the change record', { timeout: 120000 }, async () => {
    scripts.coding(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['README.md'] } }]));
    scripts.coding(toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'README.md', exact_text_to_replace: '# Shop', replacement_text: '# Shop\n\nA shop of tea.' }] } }]));
    scripts.coding(toolCallsReply([{ id: 'call_new', name: 'files_create_new', args: { path: 'notes.md', content: NOTES } }]));
    scripts.coding(textReply('The readme says what the shop sells, and I left notes.'));
    await send(app, 'Say what the shop sells and leave a note');
    await app.session.click(await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000));
    await waitForSettledReply(app, 'I left notes.', 60000);
    await waitFor('the changes chip', async () => /^\d+ Changed/.test(await chipText()), 20000);
    expect(readFileSync(join(folder, 'notes.md'), 'utf8')).toBe(NOTES);
    await app.screenshot('85-change-record');
  });

  it('finds everything where the user left it after a quit and a new start', { timeout: 240000 }, async () => {
    // The user's layout: a side chat docked in the rail, the Dark theme, the files dock tucked away,
    // and split view with the conversation and a second chat.
    const conversation = await deskChatId();
    const chip = await chipText();
    await clickCss(app, '.dock-add');
    await clickText(app, '.dock-menu-item', 'New side chat');
    const side = await waitFor('the floating side chat', async () => (await js<string>(`return document.querySelector('[data-testid=side-chat-float]')?.getAttribute('data-room-id') ?? '';`)) || null);
    await clickCss(app, '[data-testid=side-chat-float] [aria-label="Dock to side rail"]');
    await waitFor('the side chat docked', async () => (await count(`.dock-tab[data-room-id="${side}"][data-minimized="true"]`)) === 1);
    // The files dock tucked away while the theme changes (no transition runs then): it still tucks away.
    await clickCss(app, byTestId('theme-cycle'));
    await clickText(app, 'button', 'Hide files');
    await waitFor('the Dark theme', () => js<boolean>(`return document.documentElement.classList.contains('dark');`));
    await waitFor('the dock tucked away', () => js<boolean>(`return document.documentElement.dataset.workspaceCollapsed === 'true';`));
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('two columns', async () => (await count('[data-testid=split-column]')) === 2, 20000);
    const columns = await columnIds();
    expect(columns).toContain(conversation);
    await app.screenshot('86-before-quit');

    await app.stop();
    app = await startApp(home, appBinary, env);
    await recordJobEvents(app);

    // The folder is open again, in split view with the same columns and the theme as it was.
    await waitFor('the folder open again', () => js<boolean>(`return document.documentElement.dataset.workspaceBound === 'true';`), 30000);
    await waitFor('the columns back', async () => JSON.stringify(await columnIds()) === JSON.stringify(columns), 30000);
    expect(await js<boolean>(`return document.documentElement.classList.contains('dark');`)).toBe(true);
    await app.screenshot('87-after-restart-columns');

    // Leaving split view: the conversation is the desk chat, the side chat waits in the rail, the dock is tucked.
    app.pressWindowKeys('ctrl+backslash');
    await waitFor('split view off', async () => (await count('[data-testid=split-column]')) === 0 && (await deskChatId()) === conversation, 20000);
    await waitFor('the conversation on the desk', async () => (await feedText(app)).includes('I left notes.'), 30000);
    expect(await feedText(app)).toContain('Then list the files');
    await waitFor('the side chat in the rail', async () => (await count(`.dock-tab[data-room-id="${side}"]`)) === 1, 20000);
    for (const chat of [conversation, side]) {
      const binding = await core<{ main: { folder: string } }>('vantor_chat_lane_binding', { request: { chatId: chat } });
      expect(binding.value?.main.folder, chat).toBe(folder);
    }
    await waitFor('the tucked dock', () => app.session.findByText('button', 'Show files'), 20000);
    expect(await app.session.texts('.edge-name')).toEqual(['shop']);
    expect(await js<string>(`return document.documentElement.dataset.workspaceCollapsed;`)).toBe('true');
    await app.screenshot('88-after-restart-desk');

    // The change record is back: the chip, the marked rows, "View Diff" and the undo. The Roduzazed
    // sidebar, open as the user left it, lists its runs above the tree first.
    await waitFor('the runs in the sidebar', async () => (await sidebarRows(app)).filter((row) => [finishedJob, pausedJob].includes(row.id)).length === 2, 30000);
    await clickText(app, 'button', 'Show files');
    await waitFor('the changes chip after the restart', async () => (await chipText()) === chip, 30000);
    await waitFor('the marked rows', async () =>
      (await count('[role=treeitem][data-path="/README.md"].tree-status-modified')) === 1 && (await count('[role=treeitem][data-path="/notes.md"].tree-status-added')) === 1,
    20000);
    await js(`document.querySelector('[role=treeitem][data-path="/README.md"]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 1300, clientY: 300 }));`);
    await waitFor('"View Diff" in the row menu', () => app.session.findByText('[role=menuitem]', 'View Diff'));
    await js(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));`);
    await waitFor('the row menu closed', async () => (await count('[role=menu]')) === 0);
    await clickCss(app, byTestId('changes-chip'));
    await waitFor('the changelog', async () => (await count('.changes-panel')) === 1);
    await app.screenshot('89-changelog-after-restart');
    await clickCss(app, '.changes-panel button[title="Undo latest change to /notes.md"]');
    await waitFor('the created file undone', async () => !existsSync(join(folder, 'notes.md')), 15000);

    // The past runs are listed with their goals: the finished one completed, the other paused by the user.
    await openSidebar(app);
    await waitFor('both runs', async () => (await sidebarRows(app)).filter((row) => [finishedJob, pausedJob].includes(row.id)).length === 2, 30000);
    const rows = await sidebarRows(app);
    const done = rows.find((row) => row.id === finishedJob)!;
    const paused = rows.find((row) => row.id === pausedJob)!;
    expect(done.status).toBe('done');
    expect(done.text).toContain('Set the total in src/total.ts to 2.');
    expect(paused.status).toBe('paused');
    expect(paused.text).toContain('Rename the shop to store');
    expect(paused.text).toContain('Paused by you.');
    expect(await heard(app, 'vantor://roduzazed-changed')).not.toBeNull();
    await app.screenshot('90-past-runs-after-restart');
  });
});

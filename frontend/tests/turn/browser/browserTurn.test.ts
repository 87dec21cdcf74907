// Whole browser turns against a scripted chat completions server on
// 127.0.0.1: the reply in the feed and the thread store, an edit that waits
// for the user's approval, a stop, the stored conversation sent again, and
// the provider call's retries.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { isChatGenerating, resetGeneratingChatsForTests } from '../../../src/lanes/generatingChats';
import { defaultSettings } from '../../../src/llm/settingsRecord';
import type { LlmSettings } from '../../../src/llm/types';
import { pageHistory } from '../../../src/history/pageHistory';
import { getThreadState, resetThreadStoreForTests } from '../../../src/threads/threadStore';
import { startHistoryEngine } from '../../history/historyFileRows';
// The browser folder's harness gives jsdom's blobs the arrayBuffer every browser has.
import { memoryFolder, openedBrowserFolder } from '../../workspace/browser/harness';
import { browserAgentWorkspace } from '../../../src/turn/browser/browserWorkspace';
import type { AgentWorkspace } from '../../../src/turn/browser/agentTools';
import { createBrowserChatRuntime } from '../../../src/turn/browser/browserChatRuntime';
import { STOPPED_TEXT } from '../../../src/turn/browser/browserTurn';
import { feedItemsOfTurns } from '../../../src/turn/browser/turnRecords';
import type { FeedItem } from '../../../src/feed/feedItem';
import { listHumanGates, resetHumanGatesForTests, resolveHumanGate } from '../../../src/turn/gates/humanGates';
import { resetHostTurnRunsForTests } from '../../../src/turn/hostTurn/hostTurnRuns';
import { getLiveSlot, resetLiveSlotsForTests } from '../../../src/turn/liveSlots';
import { delta, sse, startLocalProvider, type LocalProvider, type Script } from '../../llm/client/localProvider';

// Waits are bounded only against a hang: a loaded machine may take seconds for a local answer.
const WAIT = { timeout: 20000 };

let server: LocalProvider;
let lane = 0;
let laneName = '';

beforeAll(async () => {
  server = await startLocalProvider();
});
afterAll(() => server.close());

beforeEach(() => {
  resetThreadFeedsForTests();
  resetThreadStoreForTests();
  resetGeneratingChatsForTests();
  resetHumanGatesForTests();
  resetHostTurnRunsForTests();
  resetLiveSlotsForTests();
  lane += 1;
  laneName = `turn${lane}`;
});

function settings(): LlmSettings {
  const base = defaultSettings();
  const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/${laneName}/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
  return { ...base, provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
}

const textAnswer = (text: string): Script => ({ events: [delta({ role: 'assistant', content: '' }), ...[...text].map((c) => delta({ content: c })), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });
const toolAnswer = (id: string, name: string, args: unknown): Script => ({
  events: [delta({ tool_calls: [{ index: 0, id, type: 'function', function: { name, arguments: JSON.stringify(args) } }] }), sse({ choices: [{ delta: {}, finish_reason: 'tool_calls' }] })],
});

/** A folder of texts standing in for the browser folder's tools. */
function folder(files: Record<string, string>): AgentWorkspace & { files: Record<string, string> } {
  return {
    files,
    readFile: async (path) => {
      if (!(path in files)) throw new Error('File not found.');
      return files[path];
    },
    listDir: async () => Object.keys(files).map((path) => `file: ${path.slice(1)}`).join('\n'),
    searchCode: async (query) => Object.keys(files).filter((path) => files[path].includes(query)).join('\n'),
    editFile: async (path, search, replacement) => {
      if (!files[path].includes(search)) throw new Error(`Edit anchor not found in live file content for ${path}.`);
      files[path] = files[path].replace(search, replacement);
      return `Edited ${path}.`;
    },
    executeCommand: async (command) => `ran ${command}`,
    requestCredential: () => {},
  };
}

function runtime(workspace: AgentWorkspace | null = null, wait = vi.fn(async (_ms: number) => {})) {
  return {
    wait,
    runtime: createBrowserChatRuntime({ settings: () => settings(), workspace: () => workspace, projectName: () => 'shop', isYolo: () => false }, { wait }),
  };
}

const reply = (chatId: string) => threadFeedItems(chatId).filter((item) => item.role === 'assistant' && item.type === 'text').map((item) => item.content).join('\n');
const storedTurns = (chatId: string) => (getThreadState().threads.find((thread) => thread.id === chatId)?.turns ?? []) as Record<string, any>[];
const turnBodies = () => server.requests.filter((request) => request.url.startsWith(`/${laneName}/`)).map((request) => request.body);

describe('a browser turn', { timeout: 60000 }, () => {
  it('streams the reply into the feed and seals the turn into the thread store', async () => {
    server.script(laneName, textAnswer('All good.'));
    const { runtime: chat } = runtime();
    await chat.sendMessage({ chatId: 'c1', text: 'How is it?', images: [] });
    expect(reply('c1')).toBe('All good.');
    expect(isChatGenerating('c1')).toBe(false);
    const [turn] = storedTurns('c1');
    expect(turn.userMessage).toEqual({ content: 'How is it?' });
    expect(turn.rawEvents.map((event: any) => [event.type, event.role ?? '', event.content ?? ''])).toEqual([
      ['message', 'user', 'How is it?'],
      ['message', 'assistant', 'All good.'],
    ]);
    expect(getThreadState().threads[0].title).toBe('How is it?');
    const [body] = turnBodies();
    expect(body.messages[0].role).toBe('system');
    expect(body.messages.at(-1)).toEqual({ role: 'user', content: 'How is it?' });
    expect(body.tools.map((tool: any) => tool.function.name)).toContain('files_make_edits');
  });

  it('applies an edit only after the user approves it, and sends the stored conversation with the next turn', async () => {
    const files = folder({ '/src/app.ts': 'export const total = 1;\n' });
    const edit = { edits: [{ path: '/src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] };
    server.script(laneName, toolAnswer('call_edit', 'files_make_edits', edit), textAnswer('Bumped it.'));
    const { runtime: chat } = runtime(files);
    const turn = chat.sendMessage({ chatId: 'c2', text: 'Bump the total', images: [] });
    await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1), WAIT);
    const [gate] = listHumanGates();
    expect(gate.operation?.paths).toEqual(['/src/app.ts']);
    expect(files.files['/src/app.ts']).toBe('export const total = 1;\n');
    resolveHumanGate(gate.gateId, { approved: true });
    await turn;
    expect(files.files['/src/app.ts']).toBe('export const total = 2;\n');
    const tool = threadFeedItems('c2').find((item) => item.type === 'tool');
    expect(tool).toMatchObject({ name: 'files_make_edits', status: 'done', result: 'Edited /src/app.ts.' });
    expect(reply('c2')).toBe('Bumped it.');
    // A reloaded thread shows what the live turn showed.
    const shown = (items: readonly FeedItem[]) => items.map((item) => [item.type, item.content ?? item.result ?? '', item.status ?? '']);
    expect(shown(feedItemsOfTurns(storedTurns('c2')))).toEqual(shown(threadFeedItems('c2')));

    server.script(laneName, textAnswer('It is 2.'));
    await chat.sendMessage({ chatId: 'c2', text: 'What is it now?', images: [] });
    const messages = turnBodies().at(-1).messages.slice(1);
    expect(messages.map((message: any) => message.role)).toEqual(['user', 'assistant', 'tool', 'assistant', 'user']);
    expect(messages[1].tool_calls[0].function.name).toBe('files_make_edits');
    expect(messages[2]).toMatchObject({ role: 'tool', tool_call_id: 'call_edit', content: 'Edited /src/app.ts.' });
    expect(storedTurns('c2')).toHaveLength(2);
  });

  it('builds the project after a round that changed files, where terminal tools exist, and the model reads the outcome', async () => {
    const files = folder({ '/src/app.ts': 'export const total = 1;\n' });
    const checked: string[][] = [];
    const withTerminal: AgentWorkspace = { ...files, buildCheck: async (paths) => (checked.push(paths), 'Automatic build check failed. (go build, exit 2)\nm.go:3: undefined: x') };
    const edit = { edits: [{ path: '/src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] };
    server.script(laneName, toolAnswer('call_read', 'workspace_read_files', { paths: ['/src/app.ts'] }), toolAnswer('call_edit', 'files_make_edits', edit), textAnswer('Done.'));
    const { runtime: chat } = runtime(withTerminal);
    const turn = chat.sendMessage({ chatId: 'c9', text: 'Bump it', images: [] });
    await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1), WAIT);
    resolveHumanGate(listHumanGates()[0].gateId, { approved: true });
    await turn;
    // A round that only read changed nothing: no check ran for it.
    expect(checked).toEqual([['/src/app.ts']]);
    const [, , last] = turnBodies();
    expect(last.messages.at(-1)).toMatchObject({ role: 'tool', tool_call_id: 'call_edit', content: 'Edited /src/app.ts.\n\nAutomatic build check failed. (go build, exit 2)\nm.go:3: undefined: x' });
    const stored = storedTurns('c9')[0].rawEvents.find((event: any) => event.type === 'tool_result' && event.toolCallId === 'call_edit');
    expect(stored.result).toContain('Automatic build check failed.');
  });

  it('reads back a declined edit as declined, leaving the file', async () => {
    const files = folder({ '/a.txt': 'one\n' });
    server.script(laneName, toolAnswer('call_1', 'files_make_edits', { edits: [{ path: '/a.txt', exact_text_to_replace: 'one', replacement_text: 'two' }] }), textAnswer('Left it.'));
    const { runtime: chat } = runtime(files);
    const turn = chat.sendMessage({ chatId: 'c3', text: 'Change it', images: [] });
    await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1), WAIT);
    resolveHumanGate(listHumanGates()[0].gateId, { approved: false });
    await turn;
    expect(files.files['/a.txt']).toBe('one\n');
    expect(turnBodies().at(-1).messages.at(-1).content).toContain('declined');
  });

  it('ends a stopped turn with the stop line, keeping what streamed', async () => {
    server.script(laneName, { events: [delta({ content: 'Working on' }), { pauseMs: 5000 }, delta({ content: ' it' })] });
    const { runtime: chat } = runtime();
    const turn = chat.sendMessage({ chatId: 'c4', text: 'Go', images: [] });
    await vi.waitFor(() => expect(getLiveSlot('c4', 'assistant')?.content).toBe('Working on'), WAIT);
    await chat.stopGenerating('c4');
    await turn;
    expect(reply('c4')).toBe(`Working on\n\n${STOPPED_TEXT}`);
    expect(storedTurns('c4')[0].metadata).toEqual({ status: 'cancelled' });
    expect(isChatGenerating('c4')).toBe(false);
  });

  it('keeps the turn in its folder\'s history from the message on; stopped for a reason while an edit waits, it says why and the call has its result', async () => {
    await startHistoryEngine();
    const copy = await memoryFolder('vantor-shop-1');
    let open = true;
    const files = folder({ '/a.txt': 'one\n' });
    const edit = { edits: [{ path: '/a.txt', exact_text_to_replace: 'one', replacement_text: 'two' }] };
    server.script(laneName, toolAnswer('call_wait', 'files_make_edits', edit), textAnswer('Fine.'));
    const chat = createBrowserChatRuntime({ settings: () => settings(), workspace: () => files, projectName: () => 'shop', isYolo: () => false, home: () => ({ copy, isOpen: () => open }) });
    const stored = async () => (await pageHistory.loadIndex(copy)).threads.find((thread) => thread.id === 'c6')?.turns ?? [];
    const turn = chat.sendMessage({ chatId: 'c6', text: 'Change a', images: [] });
    await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1), WAIT);
    // While the approval waits, the history holds the running turn with the user's message and the call.
    const running = (await stored())[0];
    expect(running.completedAt).toBeFalsy();
    expect(running.metadata).toEqual({ status: 'running' });
    expect(running.rawEvents.map((event) => [event.type, event.content ?? event.toolCallId])).toEqual([['message', 'Change a'], ['tool_call', 'call_wait']]);
    // The folder changes: the stop says so, the store (now another folder's) does not get the turn, the history does.
    open = false;
    await chat.stopGenerating('c6', 'Stopped: the folder was changed to elsewhere.');
    await turn;
    expect(storedTurns('c6')).toEqual([]);
    const [kept] = await stored();
    expect(kept.completedAt).toBeTruthy();
    expect(kept.metadata).toEqual({ status: 'cancelled', stopReason: 'Stopped: the folder was changed to elsewhere.' });
    expect(kept.rawEvents.map((event) => [event.type, event.result ?? event.content])).toEqual([
      ['message', 'Change a'],
      ['tool_call', undefined],
      ['tool_result', 'Not applied: the turn was stopped before the user answered; the file was not changed.'],
      ['message', STOPPED_TEXT],
    ]);
    const stop = feedItemsOfTurns([kept as unknown as Record<string, unknown>]).find((item) => item.metadata?.stopped === true);
    expect(stop?.metadata?.error).toBe('Stopped: the folder was changed to elsewhere.');
    expect(files.files['/a.txt']).toBe('one\n');
  });

  // A request can also fail before it reaches the server (a kept-alive socket the server closed): that is
  // tried again too, so the waits are counted from the first.
  it.each([
    ['a server error before any output', { status: 500, json: { error: { message: 'busy' } } }, 2],
    ['an empty answer', { events: [delta({ content: '' })] }, 2],
    ['a refusal for missing credits', { status: 402, json: { error: { message: 'pay' } } }, 1],
  ])('after %s', async (_case, first, calls) => {
    server.script(laneName, first as Script, textAnswer('Fine.'));
    const { runtime: chat, wait } = runtime();
    await chat.sendMessage({ chatId: 'c5', text: 'Hi', images: [] });
    expect(turnBodies()).toHaveLength(calls);
    const waits = wait.mock.calls.map((call) => call[0]);
    expect(waits).toEqual([1000, 3000, 5000].slice(0, waits.length));
    if (calls === 2) {
      expect(waits.length).toBeGreaterThanOrEqual(1);
      expect(reply('c5')).toBe('Fine.');
    } else {
      expect(storedTurns('c5')[0].metadata.error).toBe('vantor.credits_required:OpenAI-compatible endpoint');
    }
  });
});

describe('a browser turn on a file the user hid', { timeout: 60000 }, () => {
  // The tool message the request carries for the call ('' when none).
  const toolMessage = (body: any, id: string) => String(body.messages.find((message: any) => message.role === 'tool' && message.tool_call_id === id)?.content ?? '');

  it('is refused with the desktop\'s reason on a card that stays, in every turn and in the stored turns', async () => {
    const page = await openedBrowserFolder({ 'README.md': '# Shop\n', 'secret/key.txt': 'KEY-SECRET-41\n' });
    page.actions.setWorkspaceState({ aiFilePolicy: { ...page.state().aiFilePolicy, hiddenPaths: ['/secret'] } });
    const tools = await page.actions.browserWorkspaceTools();
    const workspace = browserAgentWorkspace({ loadedBrowserWorkspaceTools: () => tools, browserGitHubAccess: {} as never }, 'c-hidden');
    const { runtime: chat } = runtime(workspace);
    for (const turn of ['1', '2']) {
      const read = `read_${turn}`;
      server.script(
        laneName,
        toolAnswer(read, 'workspace_read_files', { paths: turn === '1' ? ['/secret/key.txt'] : ['README.md', 'secret/./key.txt'] }),
        toolAnswer(`after_${turn}`, 'workspace_list_directory', { path: '/' }),
        textAnswer('Done.'),
      );
      const before = turnBodies().length;
      await chat.sendMessage({ chatId: 'c-hidden', text: `Read the key, turn ${turn}`, images: [] });
      const bodies = turnBodies().slice(before);
      expect(bodies).toHaveLength(3);
      for (const body of bodies.slice(1)) {
        const heard = toolMessage(body, read);
        expect(heard).toContain('Hidden from the agent by the user.');
        expect(heard).not.toContain('File not found.');
      }
      expect(JSON.stringify(turnBodies())).not.toContain('KEY-SECRET-41');
      const card = threadFeedItems('c-hidden').find((item) => item.id === `c-hidden:${read}` || String(item.id).endsWith(read)) as FeedItem & Record<string, any>;
      expect(card?.status).toBe('error');
      expect(card?.metadata?.refused).toBe(true);
    }
    const stored = storedTurns('c-hidden');
    expect(stored).toHaveLength(2);
    const results = stored.flatMap((turn) => turn.rawEvents).filter((event: any) => event.type === 'tool_result' && String(event.name) === 'workspace_read_files');
    expect(results.map((event: any) => [event.status, event.metadata?.refused === true])).toEqual([
      ['error', true],
      ['error', true],
    ]);
  });
});

describe('a browser turn whose reads find no file or are refused', { timeout: 60000 }, () => {
  const toolMessage = (body: any, id: string) => String(body.messages.find((message: any) => message.role === 'tool' && message.tool_call_id === id)?.content ?? '');
  const HIDDEN = 'Hidden from the agent by the user.';
  const ESCAPES = 'Path cannot escape the workspace.';
  // Each call, what the model reads of it (exactly, or containing), and its row: status, refusal, the
  // card's reason, the misses it lists and whether it found no file at all.
  const CASES = [
    { id: 'r_missing', name: 'workspace_read_files', args: { paths: ['nope.py'] }, told: '/nope.py: no such file.', status: 'done', misses: ['nope.py: no such file.'], nothing: true },
    { id: 'r_folder', name: 'workspace_read_files', args: { paths: ['src'] }, told: '/src: directory, not a file.', status: 'done', misses: ['src: directory, not a file.'], nothing: true },
    { id: 'r_mixed', name: 'workspace_read_files', args: { paths: ['README.md', 'gone.md'] }, toldHas: ['# Shop', '/gone.md: no such file.'], status: 'done', misses: ['gone.md: no such file.'], nothing: false },
    { id: 'r_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] }, toldHas: ['answer = 42'], status: 'done', misses: [], nothing: false },
    { id: 'r_outside', name: 'workspace_read_files', args: { paths: ['../secret.txt'] }, told: `/../secret.txt: ${ESCAPES}`, status: 'error', refused: ESCAPES },
    { id: 'r_hidden', name: 'workspace_read_files', args: { paths: ['README.md', 'secret/key.txt'] }, toldHas: ['# Shop', `\n\n/secret/key.txt: ${HIDDEN}`], status: 'error', refused: HIDDEN },
    { id: 'l_outside', name: 'workspace_list_directory', args: { path: 'src/../../up' }, told: `/src/../../up: ${ESCAPES}`, status: 'error', refused: ESCAPES },
    { id: 'l_hidden', name: 'workspace_list_directory', args: { path: 'secret' }, told: `/secret: ${HIDDEN}`, status: 'error', refused: HIDDEN },
    { id: 'l_missing', name: 'workspace_list_directory', args: { path: 'nowhere' }, told: 'Directory not found.', status: 'error' },
  ] as const;

  it('tells the model the core\'s words and shows rows that do not pass for a read that went well, live and after a reload', async () => {
    const { readMissLines, readFoundNothing } = await import('../../../src/turn/tools/readMisses');
    const page = await openedBrowserFolder({ 'README.md': '# Shop\n', 'src/app.ts': 'export const answer = 42;\n', 'secret/key.txt': 'KEY-SECRET-41\n' });
    page.actions.setWorkspaceState({ aiFilePolicy: { ...page.state().aiFilePolicy, hiddenPaths: ['/secret'] } });
    const tools = await page.actions.browserWorkspaceTools();
    const workspace = browserAgentWorkspace({ loadedBrowserWorkspaceTools: () => tools, browserGitHubAccess: {} as never }, 'c-miss');
    const { runtime: chat } = runtime(workspace);
    // Three turns of three rounds each in one chat.
    for (let turn = 0; turn < 3; turn += 1) {
      const calls = CASES.slice(turn * 3, turn * 3 + 3);
      server.script(laneName, ...calls.map((call) => toolAnswer(call.id, call.name, call.args)), textAnswer(`Turn ${turn + 1} done.`));
      await chat.sendMessage({ chatId: 'c-miss', text: `Look around, turn ${turn + 1}`, images: [] });
    }
    const bodies = turnBodies();
    expect(JSON.stringify(bodies)).not.toContain('KEY-SECRET-41');
    const live = threadFeedItems('c-miss');
    const reloaded = feedItemsOfTurns(storedTurns('c-miss'));
    expect(storedTurns('c-miss')).toHaveLength(3);
    for (const call of CASES) {
      const heard = bodies.map((body) => toolMessage(body, call.id)).find((message) => message !== '') ?? '';
      if ('told' in call) expect(heard, call.id).toBe(call.told);
      for (const part of 'toldHas' in call ? call.toldHas : []) expect(heard, call.id).toContain(part);
      for (const [when, items] of [['live', live], ['reloaded', reloaded]] as const) {
        const row = items.find((item) => item.type === 'tool' && String(item.id).endsWith(call.id)) as FeedItem & Record<string, any>;
        expect(row?.status, `${call.id} ${when}`).toBe(call.status);
        expect(row?.metadata?.refused === true, `${call.id} ${when}`).toBe('refused' in call);
        if ('refused' in call) expect(row.error, `${call.id} ${when}`).toBe(call.refused);
        if ('misses' in call) {
          expect(readMissLines(row as never), `${call.id} ${when}`).toEqual(call.misses);
          expect(readFoundNothing(row as never), `${call.id} ${when}`).toBe(call.nothing);
        }
      }
    }
  });
});

// @vitest-environment node
// The browser edition's chats in record files, as pages use them: a turn in a
// long chat writes what a turn in a short one does (through the chat runtime
// against a scripted chat completions server on 127.0.0.1), two pages on one
// copy write one turn without taking a finished one back, a chat deleted in
// one page stays deleted whatever another page still holds, and a history
// file an earlier version kept is read once into the record files.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetThreadFeedsForTests } from '../../src/feed/feedStore';
import { createHistoryDatabase } from '../../src/history/historyDatabase';
import { pageHistory } from '../../src/history/pageHistory';
import { createRecordStore } from '../../src/history/recordStore';
import { resetGeneratingChatsForTests } from '../../src/lanes/generatingChats';
import { defaultSettings } from '../../src/llm/settingsRecord';
import type { LlmSettings } from '../../src/llm/types';
import { followBrowserThreadHistory } from '../../src/threads/browserThreadHistory';
import { getThreadState, resetThreadStoreForTests, setThreadState } from '../../src/threads/threadStore';
import type { AgentWorkspace } from '../../src/turn/browser/agentTools';
import { createBrowserChatRuntime } from '../../src/turn/browser/browserChatRuntime';
import { listHumanGates, resetHumanGatesForTests, resolveHumanGate } from '../../src/turn/gates/humanGates';
import { resetHostTurnRunsForTests } from '../../src/turn/hostTurn/hostTurnRuns';
import { resetLiveSlotsForTests } from '../../src/turn/liveSlots';
import { MemoryFile } from '../support/memoryDirectory';
import { delta, sse, startLocalProvider, type LocalProvider, type Script } from '../llm/client/localProvider';
import { memoryFolder } from '../workspace/browser/harness';
import { startHistoryEngine } from './historyFileRows';

const WAIT = { timeout: 20000 };
let server: LocalProvider;

beforeAll(async () => {
  await startHistoryEngine();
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
});

const textAnswer = (text: string): Script => ({ events: [...[...text].map((c) => delta({ content: c })), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });
const toolAnswer = (id: string, name: string, args: unknown): Script => ({
  events: [delta({ tool_calls: [{ index: 0, id, type: 'function', function: { name, arguments: JSON.stringify(args) } }] }), sse({ choices: [{ delta: {}, finish_reason: 'tool_calls' }] })],
});

/** A sealed turn of some size, as the page keeps one. */
const pastTurn = (chat: string, n: number) => ({
  id: `${chat}-past-${String(n).padStart(5, '0')}`,
  userMessage: { content: `question ${n}` },
  startedAt: new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString(),
  completedAt: new Date(Date.UTC(2026, 0, 1, 0, 0, n, 500)).toISOString(),
  tokenUsage: { prompt: 10, completion: 5, total: 15 },
  model: 'scripted',
  metadata: {},
  rawEvents: [
    { id: `u${n}`, type: 'message', role: 'user', content: `question ${n}`, createdAt: '2026-01-01T00:00:00.000Z' },
    { id: `a${n}`, type: 'message', role: 'assistant', content: `answer ${n} `.repeat(200), createdAt: '2026-01-01T00:00:00.000Z' },
  ],
});

/** Counts the bytes every file write of the memory folders takes, while `work` runs. */
async function bytesWritten(work: () => Promise<void>): Promise<number> {
  let total = 0;
  const original = MemoryFile.prototype.createWritable;
  const spy = vi.spyOn(MemoryFile.prototype, 'createWritable').mockImplementation(async function (this: MemoryFile, options?: { keepExistingData?: boolean }) {
    const writable = await original.call(this, options);
    const write = writable.write;
    writable.write = async (data: unknown) => {
      total += ArrayBuffer.isView(data) ? data.byteLength : typeof data === 'string' ? data.length : 0;
      return write(data);
    };
    return writable;
  });
  try {
    await work();
  } finally {
    spy.mockRestore();
  }
  return total;
}

describe('a browser turn in a long chat', { timeout: 120000 }, () => {
  /** A chat of `past` turns on a copy, then one turn of three rounds (a read, an approved edit, the answer) in it; the bytes that turn wrote. */
  async function turnAfter(past: number, lane: string): Promise<number> {
    resetThreadStoreForTests();
    const copy = await memoryFolder(`long-${lane}`);
    const chatId = `chat-${lane}`;
    await pageHistory.saveThread(copy, { thread: { id: chatId, title: 'Long', createdAt: '2026-01-01T00:00:00.000Z', turns: Array.from({ length: past }, (_, n) => pastTurn(chatId, n)) } });
    const follower = followBrowserThreadHistory(copy);
    await follower.settled();
    setThreadState((s) => ({ ...s, activeThread: s.threads.find((thread) => thread.id === chatId)!, activeThreadId: chatId }), { immediate: true });
    const files = { '/app.ts': 'export const total = 1;\n' };
    const workspace: AgentWorkspace = {
      readFile: async (path) => files[path as keyof typeof files],
      listDir: async () => 'file: app.ts',
      searchCode: async () => '',
      editFile: async () => 'Edited /app.ts.',
      executeCommand: async () => '',
      requestCredential: () => {},
    };
    const settings = (): LlmSettings => {
      const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/${lane}/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
      return { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
    };
    const chat = createBrowserChatRuntime({ settings, workspace: () => workspace, projectName: () => 'long', isYolo: () => false, home: () => ({ copy, isOpen: () => true }) });
    const edit = { edits: [{ path: '/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] };
    server.script(lane, toolAnswer('call_read', 'workspace_read_files', { paths: ['/app.ts'] }), toolAnswer('call_edit', 'files_make_edits', edit), textAnswer('Bumped.'));
    const written = await bytesWritten(async () => {
      const turn = chat.sendMessage({ chatId, text: 'Bump the total', images: [] });
      await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1), WAIT);
      resolveHumanGate(listHumanGates()[0].gateId, { approved: true });
      await turn;
      await follower.settled();
    });
    follower.stop();
    // The turn is kept whole, after the long chat.
    const stored = (await createRecordStore().loadIndex(copy)).threads.find((thread) => thread.id === chatId)!;
    expect(stored.turns).toHaveLength(past + 1);
    expect(stored.turns.at(-1)!.rawEvents.map((event) => event.type)).toEqual(['message', 'tool_call', 'tool_result', 'tool_call', 'tool_result', 'message']);
    return written;
  }

  it('writes what the same turn writes in a short chat', async () => {
    const short = await turnAfter(5, 'short');
    const long = await turnAfter(400, 'long');
    // A chat of 400 turns holds over 800 kB; the turn's writes do not carry it.
    expect(long).toBeLessThan(short * 1.1);
  });
});

describe('record files of two pages on one copy', () => {
  const running = (events: number) => ({
    id: 'turn-1',
    startedAt: '2026-01-01T00:00:01.000Z',
    metadata: { status: 'running' },
    rawEvents: Array.from({ length: events }, (_, n) => ({ id: `e${n}`, type: 'message', role: n === 0 ? 'user' : 'assistant', content: `step ${n}` })),
  });

  it('keep each write of a running turn apart, and a page that saw it running does not take back the finish another page wrote', async () => {
    const copy = await memoryFolder('pages');
    const mine = createRecordStore();
    const other = createRecordStore();
    for (const events of [1, 2, 3]) await mine.saveThread(copy, { thread: { id: 'chat', turns: [running(events)] }, knownTurnIds: [] });
    const finished = { ...running(3), completedAt: '2026-01-01T00:00:09.000Z', metadata: { status: 'cancelled' }, rawEvents: [...running(3).rawEvents, { id: 'stop', type: 'message', role: 'assistant', content: 'Stopped.' }] };
    await other.saveThread(copy, { thread: { id: 'chat', turns: [finished] }, knownTurnIds: ['turn-1'] });
    // The first page, which last wrote the turn running, writes it running again.
    await mine.saveThread(copy, { thread: { id: 'chat', turns: [running(4)] }, knownTurnIds: ['turn-1'] });
    const [turn] = (await createRecordStore().loadThread(copy, 'chat'))!.turns;
    expect(turn.completedAt).toBe('2026-01-01T00:00:09.000Z');
    expect(turn.rawEvents.map((event) => event.content)).toEqual(['step 0', 'step 1', 'step 2', 'Stopped.']);
    // A finished turn is one file.
    const chats = copy.children.get('.WorkspaceBrain') as any;
    const names = [...chats.children.get('chats').children.get('threads').children.get('chat').children.keys()].sort();
    expect(names).toEqual(['t.turn-1.000004.json', 't.turn-1.json', 'thread.json']);
  });

  it('tell a page whether another page wrote a chat since it last read or wrote it', async () => {
    const copy = await memoryFolder('news');
    const a = createRecordStore();
    const b = createRecordStore();
    await a.saveThread(copy, { thread: { id: 'chat', turns: [running(1)] } });
    expect(await a.changedElsewhere(copy, 'chat')).toBe(false);
    expect(await b.changedElsewhere(copy, 'chat')).toBe(true);
    await b.loadThread(copy, 'chat');
    expect(await b.changedElsewhere(copy, 'chat')).toBe(false);
    await b.saveThread(copy, { thread: { id: 'chat', turns: [running(2)] }, knownTurnIds: ['turn-1'] });
    expect(await a.changedElsewhere(copy, 'chat')).toBe(true);
    expect(await b.changedElsewhere(copy, 'chat')).toBe(false);
  });
});

describe('a chat deleted in one page', () => {
  const turn = (id: string) => ({ id, startedAt: '2026-01-01T00:00:01.000Z', completedAt: '2026-01-01T00:00:02.000Z', rawEvents: [{ id: `${id}-u`, type: 'message', role: 'user', content: id }] });

  it('is never saved again by another page, and leaves that page\'s list when it hears of it or saves it', async () => {
    const copy = await memoryFolder('deleting');
    const first = createRecordStore();
    await first.saveThread(copy, { thread: { id: 'kept', title: 'Kept', turns: [turn('k1')] } });
    await first.saveThread(copy, { thread: { id: 'gone', title: 'Gone', turns: [turn('g1')] } });
    // Two pages follow the copy; the first deletes a chat the second still lists.
    const pageA = followBrowserThreadHistory(copy, { history: Promise.resolve(createRecordStore()) });
    await pageA.settled();
    const storeB = createRecordStore();
    const stale = (await storeB.loadIndex(copy)).threads.find((thread) => thread.id === 'gone')!;
    await pageA.deleteThreads(['gone']);
    // A later save from the page that still had it brings nothing back.
    await storeB.saveThread(copy, { thread: { ...stale, title: 'Gone, renamed', turns: [...stale.turns, turn('g2')] } as never, knownTurnIds: ['g1'] });
    expect((await createRecordStore().loadIndex(copy)).threads.map((thread) => thread.id)).toEqual(['kept']);
    expect(await storeB.loadThread(copy, 'gone')).toBeNull();
    pageA.stop();
  });

  it('is dropped from the list of another page following the copy', async () => {
    const copy = await memoryFolder('deleting-tabs');
    await createRecordStore().saveThread(copy, { thread: { id: 'gone', title: 'Gone', updatedAt: '2026-01-01T00:00:00.000Z', turns: [turn('g1')] } });
    await createRecordStore().saveThread(copy, { thread: { id: 'kept', title: 'Kept', updatedAt: '2025-01-01T00:00:00.000Z', turns: [turn('k1')] } });
    const follower = followBrowserThreadHistory(copy, { history: Promise.resolve(createRecordStore()) });
    await follower.settled();
    expect(getThreadState().threads.map((thread) => thread.id).sort()).toEqual(['gone', 'kept']);
    expect(getThreadState().activeThreadId).toBe('gone');
    // Another page deletes the chat and says so on the copy's channel, as its follower does.
    await createRecordStore().deleteThreads(copy, { threadIds: ['gone'] });
    const otherPage = new BroadcastChannel('quorvex-history:deleting-tabs');
    otherPage.postMessage({ deleted: ['gone'], page: 'another-page' });
    otherPage.close();
    await vi.waitFor(() => expect(getThreadState().threads.map((thread) => thread.id)).toEqual(['kept']), WAIT);
    // Its desk, which showed the deleted chat, shows the one left.
    expect(getThreadState().activeThreadId).toBe('kept');
    await follower.settled();
    expect((await createRecordStore().loadIndex(copy)).threads.map((thread) => thread.id)).toEqual(['kept']);
    follower.stop();
  });
});

describe('a history file an earlier version kept', () => {
  it('is read into the record files once, with its tab map and project; a chat deleted since stays deleted', async () => {
    const copy = await memoryFolder('earlier');
    const earlier = createHistoryDatabase();
    const turns = [0, 1, 2].map((n) => ({ ...pastTurn('old', n) }));
    await earlier.saveThread(copy, { thread: { id: 'old', title: 'Old chat', createdAt: '2025-01-01T00:00:00.000Z', turns }, tabThreadMap: { __workspace__: 'old' }, project: { id: 'p' } });
    await earlier.saveThread(copy, { thread: { id: 'older', title: 'Older chat', createdAt: '2024-01-01T00:00:00.000Z', turns: [pastTurn('older', 0)] } });
    const before = await earlier.loadIndex(copy);

    const store = createRecordStore({ legacy: earlier });
    const index = await store.loadIndex(copy);
    expect(index).toEqual(before);
    await store.deleteThreads(copy, { threadIds: ['older'] });
    await store.saveThread(copy, { thread: { ...index.threads[0], turns: [...index.threads[0].turns, pastTurn('old', 3)] } as never, knownTurnIds: index.threads[0].turns.map((turn) => turn.id) });
    // A fresh page reads the record files: the new turn is there, the deleted chat is not (in the file either).
    const again = await createRecordStore().loadIndex(copy);
    expect(again.threads.map((thread) => [thread.id, thread.turns.length])).toEqual([['old', 4]]);
    expect(again.tabThreadMap).toEqual({ __workspace__: 'old' });
    expect(again.project).toEqual({ id: 'p' });
    expect((await createHistoryDatabase().loadIndex(copy)).threads.map((thread) => thread.id)).toEqual(['old']);
  });
});

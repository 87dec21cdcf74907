// @vitest-environment node
// What the model receives and what a reloaded or fresh tab shows of a
// browser-edition chat, kept in the record files, are what they were with the
// one whole history file: the same chat of several turns (texts, a read, an
// approved edit, a declined one) walked against a scripted chat completions
// server on 127.0.0.1 with each history, a reload between turns, a fresh tab
// at the end. The one thing that differs is a tool's observation: the whole
// file kept some of its fields, the record files keep it as the turn made
// it. Ids and times the walk makes anew are named by their order.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import type { HistoryDatabase } from '../../src/history/historyDatabase';

const current = vi.hoisted(() => ({ history: null as unknown }));
vi.mock('../../src/history/pageHistory', () => ({
  get pageHistory() {
    return current.history;
  },
}));

import { metaOf, type FeedItem } from '../../src/feed/feedItem';
import { readUsage } from '../../src/feed/itemMerge';
import { resetThreadFeedsForTests, threadFeedItems } from '../../src/feed/feedStore';
import { createHistoryDatabase } from '../../src/history/historyDatabase';
import { createRecordStore } from '../../src/history/recordStore';
import { resetGeneratingChatsForTests } from '../../src/lanes/generatingChats';
import { defaultSettings } from '../../src/llm/settingsRecord';
import type { LlmSettings } from '../../src/llm/types';
import { followBrowserThreadHistory } from '../../src/threads/browserThreadHistory';
import { threadsOfIndex } from '../../src/threads/threadRecords';
import { getThreadState, resetThreadStoreForTests } from '../../src/threads/threadStore';
import type { AgentWorkspace } from '../../src/turn/browser/agentTools';
import { createBrowserChatRuntime } from '../../src/turn/browser/browserChatRuntime';
import { feedItemsOfTurns } from '../../src/turn/browser/turnRecords';
import { listHumanGates, resetHumanGatesForTests, resolveHumanGate } from '../../src/turn/gates/humanGates';
import { resetHostTurnRunsForTests } from '../../src/turn/hostTurn/hostTurnRuns';
import { resetLiveSlotsForTests } from '../../src/turn/liveSlots';
import { delta, sse, startLocalProvider, type LocalProvider, type Script } from '../llm/client/localProvider';
import { memoryFolder } from '../workspace/browser/harness';
import { startHistoryEngine } from './historyFileRows';

const WAIT = { timeout: 20000 };
let server: LocalProvider;
let walks = 0;

beforeAll(async () => {
  await startHistoryEngine();
  server = await startLocalProvider();
});
afterAll(() => server.close());

function resetPage(): void {
  resetThreadFeedsForTests();
  resetThreadStoreForTests();
  resetGeneratingChatsForTests();
  resetHumanGatesForTests();
  resetHostTurnRunsForTests();
  resetLiveSlotsForTests();
}
beforeEach(resetPage);

const textAnswer = (text: string): Script => ({ events: [delta({ role: 'assistant', content: '' }), ...[...text].map((c) => delta({ content: c })), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });
const toolAnswer = (id: string, name: string, args: unknown, text = ''): Script => ({
  events: [
    ...(text ? [delta({ content: text })] : []),
    delta({ tool_calls: [{ index: 0, id, type: 'function', function: { name, arguments: JSON.stringify(args) } }] }),
    sse({ choices: [{ delta: {}, finish_reason: 'tool_calls' }], usage: { prompt_tokens: 40, completion_tokens: 7, total_tokens: 47 } }),
  ],
});

/** The token totals the replies' usage lines show, in order (0 for a reply that counted none). */
const shownUsages = (items: readonly FeedItem[]) => items.filter((item) => metaOf(item).usage !== undefined).map((item) => readUsage(metaOf(item).usage)?.total_tokens ?? 0);

function folder(files: Record<string, string>): AgentWorkspace {
  return {
    readFile: async (path) => {
      if (!(path in files)) throw new Error('File not found.');
      return files[path];
    },
    listDir: async () => Object.keys(files).map((path) => `file: ${path.slice(1)}`).join('\n'),
    searchCode: async (query) => Object.keys(files).filter((path) => files[path].includes(query)).join('\n'),
    editFile: async (path, search, replacement) => {
      files[path] = files[path].replace(search, replacement);
      return `Edited ${path}.`;
    },
    executeCommand: async (command) => `ran ${command}`,
    requestCredential: () => {},
  };
}

/** The value's JSON with the walk's own ids and times named by their order. */
function named(value: unknown, chatId: string): unknown {
  const ids = new Map<string, string>();
  const text = JSON.stringify(value)
    .split(chatId)
    .join('CHAT')
    .replace(/turn-[a-z0-9]+-[a-z0-9]+/g, (id) => {
      if (!ids.has(id)) ids.set(id, `TURN${ids.size}`);
      return ids.get(id)!;
    })
    .replace(/\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z/g, 'TIME');
  return JSON.parse(text);
}

type Item = Record<string, unknown>;
/** The tool items' observations, by item id. */
const observations = (items: readonly Item[]) => Object.fromEntries(items.filter((item) => item.type === 'tool').map((item) => [item.id, item.observation ?? null]));
/** The observations of the tool results of the chat's turns as the runtime sealed them, by the id of their feed item. */
const sealedObservations = (chatId: string) => {
  const turns = (getThreadState().threads.find((thread) => thread.id === chatId)?.turns ?? []) as Item[];
  const out: Item = {};
  for (const turn of turns) {
    for (const event of turn.rawEvents as Item[]) if (event.type === 'tool_result') out[`${turn.id}:${event.toolCallId}`] = event.observation ?? null;
  }
  return out;
};
const withoutObservations = (items: unknown) => (items as Item[]).map(({ observation: _, ...item }) => item);

/** Answers the waiting edit approval. */
async function answerGate(approved: boolean): Promise<void> {
  await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1), WAIT);
  resolveHumanGate(listHumanGates()[0].gateId, { approved });
}

/** The chat walked with a history made by `make` for each page: what the model received, what the reloaded and the fresh tab showed. */
async function walk(first: () => HistoryDatabase, make: () => HistoryDatabase = first) {
  resetPage();
  walks += 1;
  const lane = `kept${walks}`;
  const copy = await memoryFolder(`kept-copy-${walks}`);
  const files = { '/src/app.ts': 'export const total = 1;\nexport const name = "shop";\n' };
  const settings = (): LlmSettings => {
    const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/${lane}/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
    return { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
  };
  const openPage = async (history: () => HistoryDatabase = make) => {
    current.history = history();
    const follower = followBrowserThreadHistory(copy, { history: Promise.resolve(current.history as HistoryDatabase) });
    await follower.settled();
    const chat = createBrowserChatRuntime({ settings, workspace: () => folder(files), projectName: () => 'shop', isYolo: () => false, home: () => ({ copy, isOpen: () => true }) });
    return { follower, chat };
  };

  let page = await openPage(first);
  const chatId = getThreadState().activeThreadId!;
  server.script(lane, textAnswer('Hello, what shall we do?'));
  await page.chat.sendMessage({ chatId, text: 'Hi', images: [] });
  const edit = { edits: [{ path: '/src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] };
  server.script(
    lane,
    toolAnswer('call_read', 'workspace_read_files', { paths: ['/src/app.ts'] }, 'Reading it first.'),
    toolAnswer('call_edit', 'files_make_edits', edit),
    textAnswer('The total is 2 now.'),
  );
  const second = page.chat.sendMessage({ chatId, text: 'Bump the total', images: [] });
  await answerGate(true);
  await second;
  await page.follower.settled();
  const made = sealedObservations(chatId);
  const live = shownUsages(threadFeedItems(chatId));

  // A reload: a new page reads the chat back.
  page.follower.stop();
  resetPage();
  page = await openPage();
  const reloaded = feedItemsOfTurns(getThreadState().activeThread?.turns ?? []);
  expect(getThreadState().activeThreadId).toBe(chatId);
  const rename = { edits: [{ path: '/src/app.ts', exact_text_to_replace: '"shop"', replacement_text: '"store"' }] };
  server.script(lane, toolAnswer('call_rename', 'files_make_edits', rename), textAnswer('Left the name.'));
  const third = page.chat.sendMessage({ chatId, text: 'Rename the shop', images: [] });
  await answerGate(false);
  await third;
  server.script(lane, textAnswer('Total 2, name shop.'));
  await page.chat.sendMessage({ chatId, text: 'Sum it up', images: [] });
  await page.follower.settled();
  Object.assign(made, sealedObservations(chatId));
  page.follower.stop();

  // A fresh tab.
  const fresh = threadsOfIndex(await make().loadIndex(copy)).find((thread) => thread.id === chatId);
  const requests = server.requests.filter((request) => request.url.startsWith(`/${lane}/`)).map((request) => request.body);
  const usages = { live, reloaded: shownUsages(reloaded), fresh: shownUsages(feedItemsOfTurns(fresh?.turns ?? [])) };
  return named({ requests, reloaded, fresh: feedItemsOfTurns(fresh?.turns ?? []), made, files: { ...files }, usages }, chatId) as Record<string, unknown>;
}

describe('a browser chat kept in the record files', { timeout: 60000 }, () => {
  it('sends the model and shows a reloaded and a fresh tab what the whole history file did', async () => {
    const whole = await walk(() => createHistoryDatabase());
    const records = await walk(() => createRecordStore({ legacy: createHistoryDatabase() }));
    // The walk reached what it is meant to pin: every turn in the last request, every turn in the fresh tab.
    const last = (whole.requests as any[]).at(-1).messages.filter((message: any) => message.role === 'user').map((message: any) => message.content);
    expect(last).toEqual(['Hi', 'Bump the total', 'Rename the shop', 'Sum it up']);
    expect((whole.fresh as any[]).filter((item) => item.type === 'user')).toHaveLength(4);
    expect((whole.reloaded as any[]).some((item) => item.type === 'tool' && item.name === 'files_make_edits')).toBe(true);
    expect(JSON.stringify(records.requests)).toBe(JSON.stringify(whole.requests));
    expect(withoutObservations(records.reloaded)).toEqual(withoutObservations(whole.reloaded));
    expect(withoutObservations(records.fresh)).toEqual(withoutObservations(whole.fresh));
    expect(records.files).toEqual(whole.files);
    // Each reply's usage reads as the store keeps it, live, after the reload and in the fresh tab.
    for (const walked of [whole, records]) expect(walked.usages).toEqual({ live: [94], reloaded: [0, 94], fresh: [0, 94, 47, 0] });

    // A chat an earlier version kept in the whole file is read from it after the reload, and goes on in the record files.
    const upgraded = await walk(
      () => createHistoryDatabase(),
      () => createRecordStore({ legacy: createHistoryDatabase() }),
    );
    expect(JSON.stringify(upgraded.requests)).toBe(JSON.stringify(whole.requests));
    expect(withoutObservations(upgraded.reloaded)).toEqual(withoutObservations(whole.reloaded));
    expect(withoutObservations(upgraded.fresh)).toEqual(withoutObservations(whole.fresh));
    // A reloaded and a fresh tab show each tool's observation as the turn made it.
    const fresh = observations(records.fresh as Item[]);
    expect(Object.keys(fresh)).toHaveLength(3);
    expect(fresh).toEqual(records.made);
    expect(observations(records.reloaded as Item[])).toEqual(Object.fromEntries(Object.entries(records.made as Item).slice(0, 2)));
  });
});

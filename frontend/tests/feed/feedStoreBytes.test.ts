// @vitest-environment node
// What the page's feed store hands the window stays byte for byte what it handed before: a chat of many
// turns of several rounds (streamed starts, edits approved and stopped, usage, live reasoning, cards, a
// reload while a turn runs and after, a folder's other chat, the current-thread feed) played through the
// store's doors, its lists and the hook's changes written after each turn, against the pinned bytes.
// QUORVEX_WRITE_FEED_BYTES=1 writes the pin afresh.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  attachTurnUsage,
  clearThreadActiveRun,
  currentThreadFeedItems,
  finishTurnToolResults,
  hydrateThreadFeed,
  liveThreadFeedItems,
  moveThreadFeedItemToEnd,
  removeLiveReasoningItems,
  removeThreadFeedItem,
  replaceCurrentThreadFeed,
  resetThreadFeed,
  resetThreadFeedsForTests,
  sealedThreadFeedItems,
  setCurrentFeedItemHook,
  setGeneratingTest,
  setThreadActiveRun,
  settleTurnTools,
  threadFeedItems,
  threadTurnItems,
  updateThreadFeedItem,
  upsertArchitectureCard,
  upsertCurrentFeedItem,
  upsertThreadFeedItems,
} from '../../src/feed/feedStore';

const PIN = join(__dirname, 'fixtures', 'feed_store_bytes.json');
const chat = 'bytes-chat';
const other = 'bytes-other';

function playChat(): string[] {
  const lines: string[] = [];
  const hooked: string[] = [];
  const generating = new Set<string>();
  setGeneratingTest((id) => generating.has(id));
  setCurrentFeedItemHook(({ item, sortOrder }) => hooked.push(`${sortOrder}:${item.id}:${String(item.status ?? '')}`));
  const write = (label: string) => {
    lines.push(`${label} all ${JSON.stringify(threadFeedItems(chat))}`);
    lines.push(`${label} sealed ${JSON.stringify(sealedThreadFeedItems(chat).map((item) => item.id))}`);
    lines.push(`${label} live ${JSON.stringify(liveThreadFeedItems(chat).map((item) => item.id))}`);
    lines.push(`${label} other ${JSON.stringify(threadFeedItems(other))}`);
    lines.push(`${label} current ${JSON.stringify(currentThreadFeedItems())}`);
    lines.push(`${label} hooked ${JSON.stringify(hooked.splice(0))}`);
  };

  replaceCurrentThreadFeed('', [{ id: 'welcome', type: 'system', role: 'system', content: 'hello' }]);
  upsertCurrentFeedItem({ id: 'loose', type: 'text', role: 'assistant', content: 'no thread yet' });
  write('start');
  for (let turn = 1; turn <= 6; turn += 1) {
    const turnId = `t${turn}`;
    const stopped = turn % 3 === 0;
    upsertThreadFeedItems(chat, [{ id: `${turnId}:user`, type: 'user', role: 'user', content: `ask ${turn}`, createdAt: `2027-01-01T00:0${turn}:00Z` }], { turnId });
    setThreadActiveRun(chat, turnId, 'model-a');
    generating.add(chat);
    for (let round = 1; round <= 3; round += 1) {
      const call = `call_${round}`;
      upsertThreadFeedItems(chat, [{ id: `${turnId}:reasoning:${round}`, type: 'text', role: 'assistant', content: 'thinking', metadata: { feedLane: 'ephemeral_live', liveKind: 'reasoning' } }], { turnId });
      upsertThreadFeedItems(chat, [{ id: `stream-tool-${call}`, type: 'tool', role: 'assistant', name: 'files_make_edits', status: 'running', metadata: { streamedToolStart: true, providerToolCallId: call, streamIndex: round } }], { turnId });
      const edit = round === 2;
      upsertThreadFeedItems(
        chat,
        [
          {
            id: call,
            type: 'tool',
            role: 'assistant',
            name: edit ? 'files_make_edits' : 'terminal_run',
            status: 'running',
            args: edit ? { path: `src/f${turn}.ts` } : { command: `make t${turn}` },
            observation: edit ? { mutationFlight: { id: `m${turn}`, status: 'running', files: [{ path: `src/f${turn}.ts`, stage: round === 2 && stopped ? 'pending' : 'applied' }], completedCount: stopped ? 0 : 1 } } : undefined,
            metadata: { providerToolCallId: call },
          },
        ],
        { turnId },
      );
      if (!(stopped && edit)) {
        upsertThreadFeedItems(chat, [{ id: call, type: 'tool', role: 'assistant', name: edit ? 'files_make_edits' : 'terminal_run', status: 'done', result: `ok ${turn}.${round}`, metadata: { providerToolCallId: call } }], { turnId });
      }
      removeLiveReasoningItems(chat, turnId);
      upsertThreadFeedItems(chat, [{ id: `${turnId}:reply:${round}`, type: 'text', role: 'assistant', content: `round ${round}`, metadata: { streaming: true } }], { turnId });
      upsertThreadFeedItems(chat, [{ id: `${turnId}:reply:${round}`, type: 'text', role: 'assistant', content: `round ${round} of turn ${turn} done.`, metadata: { streaming: false } }], { turnId });
    }
    if (turn === 2) {
      // A reload while the turn runs: the live cards stay, the stored items come back in their order.
      hydrateThreadFeed(chat, threadFeedItems(chat).map((item) => ({ ...item, metadata: { ...(item.metadata as object), turnCompletedAt: item.turnId === turnId ? undefined : 'then' } })));
    }
    upsertArchitectureCard({ id: `card:${turn % 2}`, kind: 'note', threadId: chat, content: `card after ${turn}`, atEnd: true });
    upsertArchitectureCard({ id: `current-card`, kind: 'note', content: `current card ${turn}`, beforeId: 'loose' });
    if (!stopped) finishTurnToolResults(chat, turnId, [{ type: 'tool_result', id: 'call_2', name: 'files_make_edits', status: 'done', result: 'applied', metadata: { providerToolCallId: 'call_2' } }]);
    attachTurnUsage(chat, turnId, { prompt_tokens: 100 * turn, completion_tokens: turn, total_tokens: 101 * turn, cached_tokens: 0 }, [{ call: turn }]);
    settleTurnTools(chat, turnId, stopped ? { status: 'stopped', error: 'Stopped by user.' } : { status: 'done' });
    updateThreadFeedItem(chat, `${turnId}:reply:3`, (item) => ({ ...item, metadata: { ...(item.metadata as object), turnCompletedAt: `done ${turn}` } }));
    generating.delete(chat);
    clearThreadActiveRun(chat, turnId);
    if (turn === 4) moveThreadFeedItemToEnd(chat, 't1:user');
    if (turn === 5) removeThreadFeedItem(chat, 't2:reply:1');
    upsertThreadFeedItems(other, [{ id: `o${turn}`, type: 'user', role: 'user', content: `elsewhere ${turn}` }], { turnId: `o${turn}` });
    write(`turn ${turn}`);
    lines.push(`turn ${turn} items ${JSON.stringify(threadTurnItems(chat, turnId).map((item) => item.id))}`);
  }
  // A reload after the chat: the stored items replace the feed; the chat becomes current.
  resetThreadFeed(chat, threadFeedItems(chat));
  replaceCurrentThreadFeed(chat, threadFeedItems(chat));
  upsertCurrentFeedItem({ id: 't7:user', type: 'user', role: 'user', content: 'ask 7', turnId: 't7', threadId: chat });
  write('reloaded');
  return lines;
}

describe('the feed store’s bytes', () => {
  beforeEach(() => {
    resetThreadFeedsForTests();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2027-01-01T12:00:00Z'));
  });
  afterEach(() => {
    vi.useRealTimers();
    resetThreadFeedsForTests();
  });

  it('are the pinned bytes after every turn of a chat', () => {
    const lines = playChat();
    if (process.env.QUORVEX_WRITE_FEED_BYTES === '1') writeFileSync(PIN, `${JSON.stringify(lines, null, 0).replace(/","/g, '",\n"')}\n`);
    const pinned = JSON.parse(readFileSync(PIN, 'utf8')) as string[];
    expect(lines.length).toBe(pinned.length);
    lines.forEach((line, index) => expect(line, `line ${index}`).toBe(pinned[index]));
  });
});

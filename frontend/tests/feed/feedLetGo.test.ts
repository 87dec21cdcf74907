// @vitest-environment node
// Letting go of a feed's earlier turns: only whole settled turns of a feed without a running turn go, never
// a Roduzazed run's items; records of a turn let go of do not come back as new items at the end, a later
// turn reusing a call id still arrives, and a load of the thread brings every turn back.
import { beforeEach, describe, expect, it } from 'vitest';

import type { FeedItem } from '../../src/feed/feedItem';
import {
  hydrateThreadFeed,
  letGoOfEarlierItems,
  resetThreadFeedsForTests,
  setThreadActiveRun,
  threadFeedItems,
  threadFeedLetGo,
  threadOwningTurn,
  upsertThreadFeedItem,
} from '../../src/feed/feedStore';

const chat = 'c';
beforeEach(() => resetThreadFeedsForTests());

const turnOf = (turn: number, extra: Partial<FeedItem> = {}): FeedItem[] => [
  { id: `u${turn}`, type: 'user', role: 'user', content: `message ${turn}`, turnId: `t${turn}` },
  { id: 'call_0', type: 'tool', role: 'assistant', name: 'terminal_run', status: 'done', turnId: `t${turn}`, result: `run ${turn}` },
  { id: `a${turn}`, type: 'text', role: 'assistant', content: `reply ${turn}`, turnId: `t${turn}`, ...extra },
];
const chatOf = (turns: number) => Array.from({ length: turns }, (_, i) => turnOf(i + 1)).flat();
const ids = () => threadFeedItems(chat).map((item) => item.id);

describe('letting go of a feed\u2019s earlier turns', () => {
  it.each<[string, (items: FeedItem[]) => FeedItem[], () => void, string]>([
    ['a running turn', (items) => items, () => setThreadActiveRun(chat, 't4'), 'u3'],
    ['a turn cut in two', (items) => items, () => {}, 'a2'],
    ['a tool still running', (items) => items.map((item) => (item.id === 'call_0' && item.turnId === 't1' ? { ...item, status: 'running' } : item)), () => {}, 'u3'],
    ['a Roduzazed session card', (items) => [{ id: 'card', type: 'system', role: 'system', turnId: 't1', metadata: { specialtyKind: 'roduzazed_session' } }, ...items], () => {}, 'u3'],
    ['a Roduzazed written reply', (items) => items.map((item) => (item.id === 'a1' ? { ...item, metadata: { actor: 'roduzazed', humanProxy: true } } : item)), () => {}, 'u3'],
  ])('keeps every turn with %s', (_, shape, before, firstKept) => {
    hydrateThreadFeed(chat, shape(chatOf(4)));
    before();
    const held = ids();
    expect(letGoOfEarlierItems(chat, firstKept, 4)).toBe(false);
    expect(ids()).toEqual(held);
    expect(threadFeedLetGo(chat)).toBe(0);
  });

  it('lets whole turns go, ignores their records, takes a later turn\u2019s reused call id and a load brings them back', () => {
    const stored = chatOf(6);
    hydrateThreadFeed(chat, stored);
    expect(letGoOfEarlierItems(chat, 'u3', 4)).toBe(true);
    expect(ids()).toEqual(['u3', 't3:call_0', 'a3', 'u4', 't4:call_0', 'a4', 'u5', 't5:call_0', 'a5', 'u6', 'call_0', 'a6']);
    expect(threadFeedLetGo(chat)).toBe(4);
    expect(threadOwningTurn('t1')).toBe(chat);
    // A late record of a turn let go of stays with the store; it is not drawn as a new item at the chat's end.
    upsertThreadFeedItem(chat, { id: 'a1', type: 'text', role: 'assistant', content: 'reply 1, edited', turnId: 't1' });
    expect(ids()).not.toContain('a1');
    // Again, further on: the count adds up.
    expect(letGoOfEarlierItems(chat, 'u5', 4)).toBe(true);
    expect(threadFeedLetGo(chat)).toBe(8);
    // A new turn's call with the id of an earlier turn's call arrives as any call does.
    for (const item of turnOf(7)) upsertThreadFeedItem(chat, item);
    expect(ids().slice(-3)).toEqual(['u7', 'call_0', 'a7']);
    expect(ids()).toContain('t6:call_0');
    // The thread loaded again (paging up, a reload) is every turn, and nothing is counted as let go.
    hydrateThreadFeed(chat, [...stored, ...turnOf(7)]);
    expect(threadFeedLetGo(chat)).toBe(0);
    expect(ids()).toEqual([...chatOf(6), ...turnOf(7)].map((item) => (item.id === 'call_0' && item.turnId !== 't7' ? `${item.turnId}:call_0` : item.id)));
  });
});

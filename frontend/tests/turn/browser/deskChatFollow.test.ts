// @vitest-environment jsdom
// The browser edition's desk chat follows the stored thread: a turn another page on the folder runs shows
// here as that page keeps it, its reply growing while it streams there, and finished once it ends.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { getThreadState, resetThreadStoreForTests, setThreadState } from '../../../src/threads/threadStore';
import { followActiveThread } from '../../../src/turn/browser/deskChatFollow';

const CHAT = 'chat-1';
const turn = (reply: string, completedAt?: string) => ({
  id: 'turn-b',
  startedAt: '2027-01-03T00:00:00.000Z',
  ...(completedAt ? { completedAt } : {}),
  rawEvents: [
    { id: 'turn-b:user', type: 'message', role: 'user', content: 'ping tb2', createdAt: '2027-01-03T00:00:00.000Z' },
    ...(reply ? [{ id: 'turn-b:streaming', type: 'message', role: 'assistant', content: reply, createdAt: '2027-01-03T00:00:01.000Z' }] : []),
  ],
});
const stored = (record: Record<string, unknown>) =>
  setThreadState((s) => ({ ...s, activeThreadId: CHAT, activeThread: { ...(s.activeThread ?? {}), id: CHAT, title: 'Pair', turns: [record] } as never }), { immediate: true });
const replies = () => threadFeedItems(CHAT).filter((item) => item.role === 'assistant').map((item) => String(item.content ?? ''));

let stop: () => void = () => {};
beforeEach(() => {
  resetThreadStoreForTests();
  resetThreadFeedsForTests();
});
afterEach(() => stop());

describe('a turn another page runs', () => {
  it('shows as it is kept there: its message, its reply as it grows, and the reply once finished', () => {
    stored(turn(''));
    stop = followActiveThread();
    expect(threadFeedItems(CHAT).map((item) => item.content)).toEqual(['ping tb2']);
    stored(turn('pong tb2 begins'));
    expect(replies()).toEqual(['pong tb2 begins']);
    stored(turn('pong tb2 begins and goes on'));
    expect(replies()).toEqual(['pong tb2 begins and goes on']);
    stored(turn('pong tb2 begins and goes on and ends', '2027-01-03T00:00:05.000Z'));
    expect(replies()[0]).toContain('pong tb2 begins and goes on and ends');
    expect(getThreadState().activeThreadId).toBe(CHAT);
  });
});

// @vitest-environment node
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { createHistoryDatabase } from '../../src/history/historyDatabase';
import { followBrowserThreadHistory, type BrowserThreadHistory } from '../../src/threads/browserThreadHistory';
import { initialThreadState, type ThreadRecord } from '../../src/threads/threadRecords';
import { getThreadState, resetThreadStoreForTests, setThreadState } from '../../src/threads/threadStore';
import { memoryFolder } from '../support/memoryDirectory';
import { startHistoryEngine } from '../history/historyFileRows';

beforeAll(() => startHistoryEngine());

const followers: BrowserThreadHistory[] = [];
const follow = (copy: unknown, history = Promise.resolve(createHistoryDatabase())) => {
  const follower = followBrowserThreadHistory(copy, { history });
  followers.push(follower);
  return follower;
};

afterEach(() => {
  for (const follower of followers.splice(0)) follower.stop();
  resetThreadStoreForTests();
});

const sealedTurn = (id: string, text: string) => ({
  id,
  rawEvents: [
    { id: `${id}-u`, type: 'message', role: 'user', content: text },
    { id: `${id}-a`, type: 'message', role: 'assistant', content: `re: ${text}` },
  ],
});

/** The chat runtime's way in: the active thread gains a sealed turn. */
function sealIntoActive(turn: Record<string, unknown>) {
  setThreadState(
    (s) => ({ ...s, activeThread: { ...s.activeThread!, turns: [...(s.activeThread!.turns ?? []), turn], updatedAt: new Date().toISOString() } }),
    { immediate: true },
  );
}

describe('the thread store outside the desktop', () => {
  it('keeps a turn its page left running (a reload while it waited for an approval), finished as stopped, its call answered', async () => {
    const copy = await memoryFolder('copy');
    const database = createHistoryDatabase();
    const running = {
      id: 'cut',
      startedAt: '2026-01-01T00:00:01.000Z',
      completedAt: null,
      metadata: { status: 'running' },
      rawEvents: [
        { id: 'cut:user', type: 'message', role: 'user', content: 'Grow the size' },
        { id: 'cut:call_wait:call', type: 'tool_call', toolCallId: 'call_wait', name: 'files_make_edits', args: {} },
      ],
    };
    await database.saveThread(copy, { thread: { id: 'chat', title: 'Grow', turns: [sealedTurn('before', 'hello'), running] } });
    resetThreadStoreForTests(initialThreadState());
    const follower = follow(copy, Promise.resolve(database));
    await follower.settled();
    const inStore = (getThreadState().threads[0].turns ?? []) as Record<string, any>[];
    const inFile = (await database.loadIndex(copy)).threads[0].turns as Record<string, any>[];
    for (const turns of [inStore, inFile]) {
      expect(turns.map((turn) => turn.id)).toEqual(['before', 'cut']);
      expect(turns[1].completedAt).toBeTruthy();
      expect(turns[1].metadata).toEqual({ status: 'cancelled', stopReason: 'Stopped: the page was reloaded or closed while this turn ran. What it did until then is kept.' });
      expect(turns[1].rawEvents.map((event: Record<string, unknown>) => [event.type, event.toolCallId ?? event.content])).toEqual([
        ['message', 'Grow the size'],
        ['tool_call', 'call_wait'],
        ['tool_result', 'call_wait'],
        ['message', '> Stopped generating.'],
      ]);
    }
  });

  it('saves a sealed thread and fills the history list from it after a reload', async () => {
    const copy = await memoryFolder('copy');
    const history = Promise.resolve(createHistoryDatabase());
    resetThreadStoreForTests(initialThreadState());
    const first = follow(copy, history);
    await first.settled();
    const chatId = getThreadState().activeThread!.id;

    sealIntoActive(sealedTurn('t1', 'hello'));
    sealIntoActive(sealedTurn('t2', 'again'));
    await first.settled();
    first.updateThread(chatId, { title: 'Greeting' });
    await first.settled();
    first.stop();

    // A reload: a new page with a fresh store, the same working copy.
    resetThreadStoreForTests(initialThreadState());
    const second = follow(copy, Promise.resolve(createHistoryDatabase()));
    await second.settled();
    const state = getThreadState();
    expect(state.threadIndex.map((entry) => [entry.id, entry.title, entry.turnCount])).toEqual([[chatId, 'Greeting', 2]]);
    const listed = state.threads[0] as ThreadRecord;
    expect(listed.turns!.map((turn) => (turn.rawEvents as { content: string }[]).map((event) => event.content))).toEqual([
      ['hello', 're: hello'],
      ['again', 're: again'],
    ]);
    expect(state.threadIndexOwnsMembership).toBe(true);
  });

  it('does not save an empty new chat, and deletes threads from the store and the history', async () => {
    const copy = await memoryFolder('copy');
    const database = createHistoryDatabase();
    resetThreadStoreForTests(initialThreadState());
    const follower = follow(copy, Promise.resolve(database));
    await follower.settled();
    expect((await database.loadIndex(copy)).threads).toEqual([]);

    const chatId = getThreadState().activeThread!.id;
    sealIntoActive(sealedTurn('t1', 'hello'));
    await follower.settled();
    expect((await database.loadIndex(copy)).threads.map((thread) => thread.id)).toEqual([chatId]);

    setThreadState((s) => ({ ...s, threads: [s.activeThread!] }), { immediate: true });
    await follower.deleteThreads([chatId]);
    await follower.settled();
    expect(getThreadState().threads).toEqual([]);
    expect((await database.loadIndex(copy)).threads).toEqual([]);
  });
});

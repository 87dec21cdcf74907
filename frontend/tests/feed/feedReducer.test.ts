// @vitest-environment node
// The feed store's state is one value that only the reducer's actions change: a chat's turns played as
// actions onto a fresh state value leave the page's own store untouched, give the same lists as the same
// turns through the store's functions, and keep their lists patched in place (an earlier list's items stay
// the same objects at the same places).
import { beforeEach, describe, expect, it } from 'vitest';

import { allOf } from '../../src/feed/feedLists';
import { feedReducer, type FeedAction } from '../../src/feed/feedReducer';
import { newFeedStoreState, type FeedStoreState } from '../../src/feed/feedState';
import { dispatchFeedAction, resetThreadFeedsForTests, sealedThreadFeedItems, threadActiveRun, threadFeedItems, type FeedItem } from '../../src/feed/feedStore';

const chat = 'reduced';
const other = 'other';

/** Three turns of two rounds each, a reload between the second and third, a card, a stop and a folder's other chat. */
function chatActions(): FeedAction[] {
  const actions: FeedAction[] = [];
  const turn = (n: number, stopped: boolean) => {
    const turnId = `t${n}`;
    actions.push({ type: 'upsertItems', threadId: chat, items: [{ id: `${turnId}:user`, type: 'user', role: 'user', content: `ask ${n}` }], turnId });
    actions.push({ type: 'setActiveRun', threadId: chat, turnId, model: 'm' });
    for (let round = 1; round <= 2; round += 1) {
      const call = `call_${round}`;
      actions.push({ type: 'upsertItems', threadId: chat, turnId, items: [{ id: `stream-tool-${call}`, type: 'tool', role: 'assistant', name: 'workspace_edit_files', status: 'running', metadata: { streamedToolStart: true, providerToolCallId: call } }] });
      actions.push({ type: 'upsertItems', threadId: chat, turnId, items: [{ id: call, type: 'tool', role: 'assistant', name: 'terminal_run', status: 'running', result: '', metadata: { providerToolCallId: call } }] });
      if (!stopped || round === 1) actions.push({ type: 'upsertItems', threadId: chat, turnId, items: [{ id: call, type: 'tool', role: 'assistant', name: 'terminal_run', status: 'done', result: `exit ${round}`, metadata: { providerToolCallId: call } }] });
      actions.push({ type: 'upsertItems', threadId: chat, turnId, items: [{ id: `${turnId}:reply${round}`, type: 'text', role: 'assistant', content: `round ${round}`, metadata: { streaming: true } }] });
      actions.push({ type: 'upsertItems', threadId: chat, turnId, items: [{ id: `${turnId}:reply${round}`, type: 'text', role: 'assistant', content: `round ${round} of turn ${n}.`, metadata: { streaming: false } }] });
    }
    actions.push({ type: 'attachTurnUsage', threadId: chat, turnId, usage: { prompt_tokens: 10 * n, completion_tokens: n, total_tokens: 11 * n, cached_tokens: 0 } });
    actions.push({ type: 'settleTurnTools', threadId: chat, turnId, options: stopped ? { status: 'stopped', error: 'Stopped by user.' } : { status: 'done' } });
    actions.push({ type: 'clearActiveRun', threadId: chat, turnId });
  };
  turn(1, false);
  actions.push({ type: 'upsertArchitectureCard', card: { id: 'plan:card', kind: 'note', threadId: chat, content: 'the plan', atEnd: true } });
  turn(2, true);
  actions.push({ type: 'upsertItems', threadId: other, items: [{ id: 'o:user', type: 'user', role: 'user', content: 'elsewhere' }], turnId: 'o1' });
  actions.push({ type: 'moveItemToEnd', threadId: chat, id: 't1:user' });
  actions.push({ type: 'removeItems', threadId: chat, ids: ['t2:reply1'] });
  turn(3, false);
  return actions;
}

/** The lists without the items' creation times (a card takes the clock's). */
const shape = (items: readonly FeedItem[]) => items.map(({ createdAt: _createdAt, ...rest }) => rest);

describe('the feed store as one state value and a reducer', () => {
  beforeEach(() => resetThreadFeedsForTests());

  it('a chat played onto a state value of its own leaves the store untouched and matches the store’s own play', () => {
    const own: FeedStoreState = newFeedStoreState();
    for (const action of chatActions()) expect(feedReducer(own, action)).toBe(own);
    expect(threadFeedItems(chat)).toEqual([]);

    const reduced = allOf(own.feeds.get(chat)!);
    expect(reduced.length).toBeGreaterThan(0);
    for (const action of chatActions()) dispatchFeedAction(action);
    expect(shape(threadFeedItems(chat))).toEqual(shape(reduced));
    expect(shape(threadFeedItems(other))).toEqual(shape(allOf(own.feeds.get(other)!)));
    expect(threadActiveRun(chat)).toEqual({ turnId: '', model: '' });
  });

  it('keeps each turn’s items in order, with no streamed start left and a stopped call stopped', () => {
    const own = newFeedStoreState();
    for (const action of chatActions()) feedReducer(own, action);
    const items = allOf(own.feeds.get(chat)!);
    const ids = items.map((item) => item.id);
    expect(ids.some((id) => id.startsWith('stream-tool-'))).toBe(false);
    expect(ids.filter((id) => id.endsWith(':user'))).toEqual(['t2:user', 't1:user', 't3:user']);
    expect(ids).not.toContain('t2:reply1');
    expect(ids.indexOf('plan:card')).toBeLessThan(ids.indexOf('t2:user'));
    const stoppedCall = items.find((item) => item.turnId === 't2' && item.status !== 'done' && item.type === 'tool');
    expect(stoppedCall?.status).toBe('stopped');
    // A later turn's call takes the plain id; the earlier turns' keep theirs under their turn.
    expect(items.filter((item) => item.id.endsWith('call_1')).map((item) => [item.id, item.turnId])).toEqual([
      ['t1:call_1', 't1'],
      ['t2:call_1', 't2'],
      ['call_1', 't3'],
    ]);
    const usage = items.filter((item) => (item.metadata as Record<string, unknown> | undefined)?.usage).map((item) => item.id);
    expect(usage).toEqual(['t1:reply2', 't2:reply2', 't3:reply2']);
  });

  it('patches the sealed list in place: a new turn keeps every earlier item at its place', () => {
    const own = newFeedStoreState();
    const actions = chatActions();
    const third = actions.findIndex((action) => action.type === 'upsertItems' && action.items[0]?.id === 't3:user');
    for (const action of actions.slice(0, third)) feedReducer(own, action);
    const before = own.feeds.get(chat)!.sealed;
    for (const action of actions.slice(third)) feedReducer(own, action);
    const after = own.feeds.get(chat)!.sealed;
    expect(after).not.toBe(before);
    // The third turn's calls take their plain ids back from the second turn's (which move under their turn); the rest stays.
    const unchanged = before.filter((item) => item.type !== 'tool' || item.id.includes(':'));
    expect(unchanged.length).toBeGreaterThan(before.length / 2);
    for (const item of unchanged) expect(after).toContain(item);
    expect(Object.isFrozen(after)).toBe(true);
  });
});

describe('the store’s doors dispatch onto its own state value', () => {
  beforeEach(() => resetThreadFeedsForTests());

  it('a dispatched action is what the door does', () => {
    dispatchFeedAction({ type: 'upsertItems', threadId: chat, items: [{ id: 'a', type: 'text', role: 'assistant', content: 'x' }], turnId: 't1' });
    dispatchFeedAction({ type: 'setActiveRun', threadId: chat, turnId: 't1', model: 'm' });
    expect(threadActiveRun(chat)).toEqual({ turnId: 't1', model: 'm' });
    expect(sealedThreadFeedItems(chat)).toEqual([]);
    dispatchFeedAction({ type: 'clearActiveRun', threadId: chat, turnId: 'other-turn' });
    expect(threadActiveRun(chat).turnId).toBe('t1');
    dispatchFeedAction({ type: 'clearActiveRun', threadId: chat, turnId: '' });
    expect(sealedThreadFeedItems(chat).map((item) => item.id)).toEqual(['a']);
  });
});

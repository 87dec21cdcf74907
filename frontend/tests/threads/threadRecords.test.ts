// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  applyBrainNotify,
  indexEntryOf,
  initialThreadState,
  listedThreads,
  mergeTurns,
  sortThreads,
  threadsOfIndex,
  whiteboardsOf,
  withTurnOpened,
  type ThreadState,
} from '../../src/threads/threadRecords';
import { historyRows, matchesQuery, splitArchived, autoDockHeight, emptyText } from '../../src/views/chat/history/historyRows';

const base = (): ThreadState => ({
  ...initialThreadState(new Date('2026-01-01T00:00:00Z')),
  threads: [
    { id: 't1', title: 'One', updatedAt: '2026-01-02T00:00:00Z' },
    { id: 't2', title: 'Two', updatedAt: '2026-01-01T00:00:00Z' },
  ],
  threadIndex: [indexEntryOf({ id: 't1', title: 'One', turnCount: 2 }), indexEntryOf({ id: 't2', title: 'Two', turnCount: 1 })],
  threadIndexOwnsMembership: true,
});
const ctx = { workspaceRoot: '/w/atlas' };

describe('thread records', () => {
  it('a fresh state has a placeholder thread on the desk', () => {
    const state = initialThreadState(new Date(1700000000000));
    expect(state.activeThread?.id).toMatch(/^thread-1700000000000-[a-z0-9]+$/);
    expect(state.activeThread?.title).toBe('New Chat');
    expect(state.activeThreadIdByTabPath).toEqual({ __workspace__: state.activeThreadId });
  });

  it.each([
    [{ id: 'a' }, { id: 'a', title: 'New Chat', summary: '', status: 'active', model: null, createdAt: null, updatedAt: null, turnCount: 0 }],
    [{ id: 'b', createdAt: '2026-01-01', turnCount: 3, metadata: { roduzazedJobId: 'j' } }, { id: 'b', title: 'New Chat', summary: '', status: 'active', model: null, createdAt: '2026-01-01', updatedAt: '2026-01-01', turnCount: 3, roduzazedJobId: 'j' }],
    // A thread as the store hands back a new fork: its turns, no count.
    [{ id: 'c', title: 'Berths (fork)', turns: [{ id: 'turn-1' }, { id: 'turn-2' }] }, { id: 'c', title: 'Berths (fork)', summary: '', status: 'active', model: null, createdAt: null, updatedAt: null, turnCount: 2 }],
  ])('index entry of %j', (thread, expected) => expect(indexEntryOf(thread)).toEqual(expected));

  it('sorts newest first, unparsable dates counting as 0', () => {
    const sorted = sortThreads([{ id: 'x', updatedAt: 'soon' }, { id: 'y', createdAt: '2026-01-01' }, { id: 'z', updatedAt: '2026-02-01' }]);
    expect(sorted.map((t) => t.id)).toEqual(['z', 'y', 'x']);
  });

  it('a loaded index leaves out the threads of Roduzazed jobs', () => {
    expect(threadsOfIndex({ threads: [{ id: 'a' }, { id: 'b', roduzazedJobId: 'j' }, { title: 'no id' }] }).map((t) => t.id)).toEqual(['a']);
  });

  it('merges turns by id in order of first appearance', () => {
    expect(mergeTurns([{ id: '1', v: 'old' }, { id: '2' }], [{ id: '1', v: 'new' }, { id: '3' }])).toEqual([{ id: '1', v: 'new' }, { id: '2' }, { id: '3' }]);
  });
});

describe('notify events', () => {
  it.each([
    ['a thread created in this folder goes first', { action: 'thread_created', folder: '/W/atlas/', thread: { id: 't3', title: 'Three', updatedAt: '2026-01-03T00:00:00Z' } }, ['t3', 't1', 't2']],
    ['a thread created in another folder changes nothing', { action: 'thread_created', folder: '/w/other', thread: { id: 't3' } }, ['t1', 't2']],
    ['a thread of a Roduzazed job is not listed', { action: 'thread_created', folder: '/w/atlas', thread: { id: 't3', roduzazedJobId: 'j' } }, ['t1', 't2']],
    ['a stamped thread leaves the lists', { action: 'thread_roduzazed_stamped', threadIds: ['t1'], roduzazedJobId: 'j', folder: '' }, ['t2']],
    ['a stamp of another folder changes nothing', { action: 'thread_roduzazed_stamped', threadIds: ['t1'], roduzazedJobId: 'j', folder: '/x' }, ['t1', 't2']],
    ['deleted threads leave the lists', { action: 'threads_deleted', threadIds: ['t2'] }, ['t1']],
  ])('%s', (_name, payload, ids) => {
    const { state } = applyBrainNotify(base(), payload, ctx);
    expect(state.threadIndex.map((e) => e.id)).toEqual(ids);
  });

  it('a meta update, with the thread as saved, renames the thread and the active one, save after save', () => {
    const start = { ...base(), activeThread: { id: 't2', title: 'Two', turns: [{ id: 'u' }] } };
    const { state, activeChanged } = applyBrainNotify(start, { action: 'thread_meta_updated', thread: { id: 't2', title: 'Renamed' } }, ctx);
    expect(state.threadIndex.find((e) => e.id === 't2')?.title).toBe('Renamed');
    expect(state.activeThread).toEqual({ id: 't2', title: 'Renamed', turns: [{ id: 'u' }] });
    expect(activeChanged).toBe(true);
    const again = applyBrainNotify(state, { action: 'thread_meta_updated', thread: { id: 't1', title: 'First' } }, ctx).state;
    expect(again.threadIndex.map((e) => [e.id, e.title])).toEqual([['t1', 'First'], ['t2', 'Renamed']]);
    // The store's answer wrapped as it once was ({Ok: thread}) names no thread.
    expect(applyBrainNotify(start, { action: 'thread_meta_updated', thread: { Ok: { id: 't2', title: 'Renamed' } } }, ctx).state).toBe(start);
  });

  it('a status change marks the threads archived', () => {
    const { state } = applyBrainNotify(base(), { action: 'thread_status_changed', threadId: 't1', threadIds: ['t1'], status: 'archived', updatedAt: '2026-01-05' }, ctx);
    expect(state.threadIndex[0]).toMatchObject({ id: 't1', status: 'archived', updatedAt: '2026-01-05' });
  });

  it('a store set aside changes nothing', () => {
    const start = base();
    const payload = { action: 'store_set_aside', store: 'history', path: '/w/atlas/.brain', setAsidePath: '/w/atlas/.brain.bad', reason: 'malformed' };
    expect(applyBrainNotify(start, payload, ctx).state).toBe(start);
  });

  // A notice of none of the shapes the core writes is told outside a production build, with the event and how
  // it misses each shape (a production page passes over it, as it changes nothing).
  it.each<[string, unknown, string]>([
    ['a status change without the list of its threads', { action: 'thread_status_changed', threadId: 't1', status: 'archived', updatedAt: '2026-01-05' }, 'action "thread_status_changed" (the payload lacks threadIds)'],
    ['a creation without its folder', { action: 'thread_created', thread: { id: 't3' } }, 'action "thread_created" (the payload lacks folder)'],
    ['a deletion under another key', { action: 'threads_deleted', thread_ids: ['t1'] }, 'action "threads_deleted" (the payload lacks threadIds)'],
    ['an action the core does not write', { action: 'thread_renamed', thread: { id: 't1', title: 'x' } }, 'action "thread_meta_updated" (.action is the text "thread_renamed", not one of "thread_meta_updated")'],
  ])('%s is told, naming each shape it misses', (_name, payload, told) => {
    const apply = () => applyBrainNotify(base(), payload, ctx);
    expect(apply).toThrow('The core\'s "vantor://desktop-brain-notify" event has none of the shapes of its record BrainNotify: the payload fits none of its shapes: action "thread_created" (');
    expect(apply).toThrow(told);
  });

  it('deleting the active thread leaves none on the desk', () => {
    const start = { ...base(), activeThread: { id: 't1' } };
    expect(applyBrainNotify(start, { action: 'threads_deleted', threadIds: ['t1'] }, ctx).state.activeThread).toBeNull();
  });

  it('a truncated thread becomes the active thread and brings its feed', () => {
    const start = { ...base(), activeThread: { id: 't1', turns: [{ id: 'a' }, { id: 'b' }] } };
    const outcome = applyBrainNotify(start, { action: 'thread_truncated', threadId: 't1', thread: { id: 't1', turns: [{ id: 'a' }] }, feed: [{ id: 'f' }] }, ctx);
    expect(outcome.state.activeThread?.turns).toEqual([{ id: 'a' }]);
    expect(outcome.feed).toEqual({ threadId: 't1', items: [{ id: 'f' }] });
  });
});

describe('listed threads and history rows', () => {
  it('once the index owns the list, only threads with turns and no job are listed', () => {
    const state = { ...base(), threadIndex: [...base().threadIndex, indexEntryOf({ id: 'empty', turnCount: 0 })] };
    expect(listedThreads(state).map((e) => e.id)).toEqual(['t1', 't2']);
  });

  it('a chat whose first turn opened stays listed after another chat takes the desk', () => {
    const state = { ...base(), threadIndex: [...base().threadIndex, indexEntryOf({ id: 'fresh', turnCount: 0 })] };
    const opened = withTurnOpened(state, 'fresh', '2026-01-03T00:00:00Z');
    expect(listedThreads(opened).map((e) => e.id)).toEqual(['t1', 't2', 'fresh']);
    expect(historyRows(listedThreads(opened), { id: 'newer', title: '', turns: [] }, 'newer').map((r) => r.id)).toEqual(['newer', 't1', 't2', 'fresh']);
    expect(withTurnOpened(opened, 'fresh', '2026-01-04T00:00:00Z')).toBe(opened);
    expect(withTurnOpened(state, 'unknown', '2026-01-04T00:00:00Z')).toBe(state);
  });

  it('before the index, loaded threads with message text are listed', () => {
    const state = {
      ...initialThreadState(),
      threads: [
        { id: 'a', turns: [{ id: '1', rawEvents: [{ role: 'user', content: 'hi' }] }] },
        { id: 'b', turns: [{ id: '1', rawEvents: [{ role: 'tool', content: 'x' }] }] },
      ],
    };
    expect(listedThreads(state).map((e) => e.id)).toEqual(['a']);
  });

  it('puts the active row first and adds a new active thread as a row', () => {
    const listed = base().threadIndex;
    expect(historyRows(listed, { id: 't2', turns: [{ id: 'x' }] }, 't2').map((r) => r.id)).toEqual(['t2', 't1']);
    expect(historyRows(listed, { id: 'new', title: '', turns: [] }, 'new').map((r) => r.id)).toEqual(['new', 't1', 't2']);
  });

  it.each([
    ['ONE', true],
    ['  two  ', false],
    ['', true],
  ])('searching %j in "One"', (query, expected) => {
    expect(matchesQuery({ id: 'a', title: 'One', summary: 'first', status: 'active', updatedAt: null, turnCount: 1, roduzazedJobId: '' }, query)).toBe(expected);
  });

  it('splits the archive off and sizes the dock by its rows', () => {
    const rows = historyRows([indexEntryOf({ id: 'a', turnCount: 1 }), indexEntryOf({ id: 'b', status: 'archived', turnCount: 1 })], null, '');
    expect(splitArchived(rows).archived.map((r) => r.id)).toEqual(['b']);
    expect([0, 1, 3, 9].map(autoDockHeight)).toEqual([32, 32, 96, 128]);
    expect([emptyText(true), emptyText(false)]).toEqual(['No conversations match.', 'No chats yet']);
  });

  it('finds the whiteboards of a thread, newest first, without deleted ones', () => {
    // Stored as the core writes them: the tool under the name the model called it by, a done call's
    // observation with its scene script, plan and title.
    const drawn = (title: string, plan: Record<string, unknown>) => ({
      kind: 'user.explain_with_whiteboard',
      summary: 'Whiteboard explanation generated and sent to the side panel.',
      title,
      sceneCount: 2,
      drawPlan: plan,
      whiteboard: { sceneCount: 2, panelState: 'scene_ready', sceneScriptReady: true },
      panel: { target: 'side_panel', state: 'scene_ready', player: 'whiteboard' },
      sceneScript: { actions: [] },
      assets: [],
    });
    const undrawable = {
      kind: 'user.explain_with_whiteboard',
      summary: 'Whiteboard scene generation did not produce a drawable scene.',
      title: 'Cats',
      sceneCount: 1,
      drawPlan: { scenes: [{ scene: 'a cat' }] },
      whiteboardRenderUnavailable: true,
      retryable: true,
    };
    const result = (toolCallId: string, observation: Record<string, unknown>, more: Record<string, unknown> = {}) => ({
      type: 'tool_result',
      name: 'user_explain_with_whiteboard',
      wireKind: 'whiteboard',
      status: 'done',
      toolCallId,
      observation,
      ...more,
    });
    const thread = {
      id: 't',
      title: 'Chat',
      turns: [
        {
          id: 'u1',
          rawEvents: [
            result('c1', drawn('', { scenes: [] })),
            result('c2', drawn('Loops', { title: 'Plan', scenes: [] })),
            result('c3', drawn('Gone', { scenes: [] }), { metadata: { whiteboardDeletedAt: 'x' } }),
            result('c4', undrawable),
            result('c5', drawn('Failed', { scenes: [] }), { status: 'error' }),
            { ...result('c6', drawn('Read', { scenes: [] })), name: 'workspace_read_files', wireKind: 'inspect' },
          ],
        },
        { id: 'u2', rawEvents: [result('c7', drawn('Loops', { scenes: [] }))] },
      ],
    };
    expect(whiteboardsOf(thread, { whiteboardDeletedIds: [] }).map((b) => [b.id, b.title, b.sceneCount])).toEqual([
      ['t:u2:c7', 'Loops', 2],
      ['t:u1:c2', 'Plan', 2],
      ['t:u1:c1', 'Chat', 2],
    ]);
    expect(whiteboardsOf(thread, { whiteboardDeletedIds: [] })[0].sceneScript).toEqual({ actions: [] });
    expect(whiteboardsOf(thread, { whiteboardDeletedIds: ['t:u1:c1'] }).map((b) => b.id)).toEqual(['t:u2:c7', 't:u1:c2']);
  });
});

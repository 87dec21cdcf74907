// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { createHistoryDatabase } from '../../src/history/historyDatabase';
import { changeFile, fileRows, useHistoryCopy } from './historyFileRows';

const copy = useHistoryCopy();

const observation = {
  kind: '  edit  ',
  source: 'agent',
  summary: '',
  path: '/src/a.ts',
  query: 'needle',
  plannedItemId: 'plan-1',
  exitCode: 0,
  matchCount: Number.NaN,
  applied: true,
  rejected: false,
  paths: ['/src/a.ts', '/src/b.ts', '/src/a.ts', '  '],
  queries: ['needle', 'haystack'],
  expandedFolders: ['/src'],
  resolvedTargets: ['/src/a.ts'],
  files: [{ path: '/src/a.ts', editable_block_id: 'b1', operation: 'modify', mode: 'replace', status: 'done', ranges: [{ start: 3, end: 9 }], contentHash: 'h1', contentChars: 40, replacementChars: 12, oldContentChars: 30 }],
  edits: [{ path: '/src/b.ts', operation: 'create' }],
  completed_changes: [{ path: '/src/c.ts', operation: 'delete', contentChars: 7 }],
  blocks: [
    { id: 'blk-1', path: '/src/a.ts', lane: 'main', kind: 'function', name: 'run', block_role: 'target', start: 1, end: 4, totalLines: 20, completeFile: false, editMode: 'replace', content: 'code' },
    { path: '/src/d.ts', kind: 'file' },
  ],
  contextBlocks: [{ id: 'ctx-1', path: '/src/e.ts' }],
  expandedEntries: [{ path: '/src/a.ts', kind: 'file', lineCount: 20 }],
  sources: [{ title: 'Docs', url: 'https://example.org/docs' }, { title: 'no url' }],
};

const thread = {
  id: 'thread-1',
  title: 'Fix the parser',
  tags: ['parser'],
  model: 'gpt-x',
  ledger: [{ step: 1 }],
  metadata: { pinned: true },
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-02T00:00:00.000Z',
  turns: [
    {
      id: 'turn-1',
      userMessage: { text: 'fix it' },
      startedAt: '2026-01-01T00:00:01.000Z',
      completedAt: '2026-01-01T00:00:09.000Z',
      tokenUsage: { prompt: 10, completion: 5, total: 15 },
      model: 'gpt-x',
      metadata: { lane: 'main' },
      modelCallTraces: [{ iteration: 1 }],
      rawEvents: [
        { id: 'u1', type: 'message', role: 'user', content: 'fix it' },
        { id: 'c1', type: 'tool_call', toolCallId: 'call-1', name: 'edit', args: { path: '/src/a.ts' }, status: 'running' },
        { id: 'r1', type: 'tool_result', toolCallId: 'call-1', name: 'edit', status: 'done', result: 'ok', observation, metadata: { took: 3 } },
        { role: 'assistant', content: 'Done.', images: [{ url: 'data:x' }] },
      ],
    },
    { id: 'turn-2', rawEvents: [{ id: 'u2', type: 'message', role: 'user', content: 'thanks' }] },
  ],
};

describe('saving and loading threads', () => {
  it('gives back a saved thread with its turns, events and every observation list', async () => {
    await copy.db.saveThread(copy.root, { thread, tabThreadMap: { __workspace__: 'thread-1', other: 'missing' }, project: { id: 'p1', name: 'Copy' } });
    const index = await copy.db.loadIndex(copy.root);

    expect(index.tabThreadMap).toEqual({ __workspace__: 'thread-1' });
    expect(index.project).toEqual({ id: 'p1', name: 'Copy' });
    expect(index.threads).toHaveLength(1);
    const [loaded] = index.threads;
    expect({ ...loaded, turns: undefined }).toEqual({
      id: 'thread-1',
      title: 'Fix the parser',
      summary: '',
      tags: ['parser'],
      status: 'active',
      model: 'gpt-x',
      ledger: [{ step: 1 }],
      metadata: { pinned: true },
      createdAt: '2026-01-01T00:00:00.000Z',
      updatedAt: '2026-01-02T00:00:00.000Z',
      turns: undefined,
    });
    const [first, second] = loaded.turns;
    expect({ ...first, rawEvents: undefined }).toEqual({
      id: 'turn-1',
      userMessage: { text: 'fix it' },
      startedAt: '2026-01-01T00:00:01.000Z',
      completedAt: '2026-01-01T00:00:09.000Z',
      tokenUsage: { prompt: 10, completion: 5, total: 15 },
      toolCount: 1,
      model: 'gpt-x',
      metadata: { lane: 'main' },
      modelCallTraces: [{ iteration: 1 }],
      rawEvents: undefined,
    });
    expect(second).toEqual({
      id: 'turn-2',
      rawEvents: [{ id: 'u2', type: 'message', role: 'user', content: 'thanks' }],
      tokenUsage: { prompt: 0, completion: 0, total: 0 },
      toolCount: 0,
    });
    expect(first.rawEvents.map((event) => ({ ...event, observation: undefined }))).toEqual([
      { id: 'u1', type: 'message', role: 'user', content: 'fix it', observation: undefined },
      { id: 'c1', type: 'tool_call', toolCallId: 'call-1', name: 'edit', args: { path: '/src/a.ts' }, status: 'running', observation: undefined },
      { id: 'r1', type: 'tool_result', toolCallId: 'call-1', name: 'edit', status: 'done', result: 'ok', metadata: { took: 3 }, observation: undefined },
      { id: 'turn-1:raw:3', type: 'message', role: 'assistant', content: 'Done.', images: [{ url: 'data:x' }], observation: undefined },
    ]);
    expect(first.rawEvents[0].observation).toBeUndefined();
    expect(first.rawEvents[2].observation).toEqual({
      kind: 'edit',
      source: 'agent',
      path: '/src/a.ts',
      query: 'needle',
      plannedItemId: 'plan-1',
      planned_item_id: 'plan-1',
      exitCode: 0,
      applied: true,
      rejected: false,
      paths: ['/src/a.ts', '/src/b.ts'],
      queries: ['needle', 'haystack'],
      expandedFolders: ['/src'],
      resolvedTargets: ['/src/a.ts'],
      files: [{ path: '/src/a.ts', editable_block_id: 'b1', operation: 'modify', mode: 'replace', status: 'done', ranges: [{ start: 3, end: 9 }], contentHash: 'h1', contentChars: 40, replacementChars: 12, oldContentChars: 30 }],
      edits: [{ path: '/src/b.ts', operation: 'create', ranges: [] }],
      completed_changes: [{ path: '/src/c.ts', operation: 'delete', ranges: [], contentChars: 7 }],
      blocks: [
        { id: 'blk-1', path: '/src/a.ts', lane: 'main', kind: 'function', name: 'run', block_role: 'target', start: 1, end: 4, totalLines: 20, completeFile: false, editMode: 'replace', content: 'code' },
        { id: '/src/d.ts', path: '/src/d.ts', kind: 'file' },
      ],
      contextBlocks: [{ id: 'ctx-1', path: '/src/e.ts' }],
      expandedEntries: [{ path: '/src/a.ts', kind: 'file', lineCount: 20 }],
      sources: [{ title: 'Docs', url: 'https://example.org/docs' }],
    });
  });

  it('orders threads newest first, with defaults for missing fields', async () => {
    await copy.db.saveThread(copy.root, { thread: { id: 'old', createdAt: '2025-01-01T00:00:00Z' } });
    await copy.db.saveThread(copy.root, { thread: { id: 'undated', title: '  ' } });
    await copy.db.saveThread(copy.root, { thread: { id: 'new', createdAt: '2025-01-01T00:00:00Z', updatedAt: '2026-06-01T00:00:00Z' } });
    const { threads } = await copy.db.loadIndex(copy.root);
    expect(threads.map((t) => t.id)).toEqual(['new', 'old', 'undated']);
    expect(threads[2]).toEqual({ id: 'undated', title: 'New Chat', summary: '', tags: [], status: 'active', ledger: [], turns: [] });
    expect(threads[1].updatedAt).toBe('2025-01-01T00:00:00Z');
  });

  it('removes a dropped turn with its events, observations and traces, and rewrites the kept ones', async () => {
    await copy.db.saveThread(copy.root, { thread });
    await changeFile(
      copy.root,
      "INSERT INTO model_call_traces (storage_id, turn_id, trace_index) VALUES ('t1', 'turn-1', 0), ('t2', 'turn-2', 0)",
    );
    await copy.db.saveThread(copy.root, { thread: { ...thread, turns: [thread.turns[0]] } });

    const counts = await fileRows(
      copy.root,
      `SELECT (SELECT COUNT(*) FROM turns) AS turns, (SELECT COUNT(*) FROM raw_events WHERE turn_id = 'turn-2') AS events,
        (SELECT COUNT(*) FROM model_call_traces) AS traces, (SELECT COUNT(*) FROM raw_event_observations) AS observations,
        (SELECT COUNT(*) FROM raw_event_observation_paths) AS paths`,
    );
    expect(counts).toEqual([{ turns: 1, events: 0, traces: 0, observations: 1, paths: 6 }]);
    expect((await copy.db.loadIndex(copy.root)).threads[0].turns.map((t) => t.id)).toEqual(['turn-1']);
  });

  it('with the turns the saver knew, keeps the turns another page saved meanwhile, in the order they started, and never takes a finished turn back', async () => {
    const turn = (id: string, second: number, done: boolean, text = id) => ({
      id,
      startedAt: `2026-01-01T00:00:${String(second).padStart(2, '0')}.000Z`,
      completedAt: done ? `2026-01-01T00:00:${String(second + 1).padStart(2, '0')}.000Z` : null,
      rawEvents: [{ id: `${id}:user`, type: 'message', role: 'user', content: text }],
    });
    const chat = (turns: unknown[]) => ({ id: 'shared', title: 'Ping', turns });
    const turnsNow = async () =>
      (await copy.db.loadIndex(copy.root)).threads[0].turns.map((t) => `${t.id}:${t.completedAt ? 'done' : 'running'}:${t.rawEvents[0]?.content}`);
    // Page A saves its first turn; page B, which loaded it, saves one of its own, running and then finished.
    await copy.db.saveThread(copy.root, { thread: chat([turn('ta1', 1, true)]), knownTurnIds: [] });
    await copy.db.saveThread(copy.root, { thread: chat([turn('ta1', 1, true), turn('tb1', 3, false)]), knownTurnIds: ['ta1'] });
    await copy.db.saveThread(copy.root, { thread: chat([turn('ta1', 1, true), turn('tb1', 3, true)]), knownTurnIds: ['ta1', 'tb1'] });
    // Page A, which never saw tb1, saves its second turn: tb1 stays, between them.
    await copy.db.saveThread(copy.root, { thread: chat([turn('ta1', 1, true), turn('ta2', 5, true)]), knownTurnIds: ['ta1'] });
    expect(await turnsNow()).toEqual(['ta1:done:ta1', 'tb1:done:tb1', 'ta2:done:ta2']);
    // A page that saw tb1 still running saves that version: the finished one stays.
    await copy.db.saveThread(copy.root, { thread: chat([turn('ta1', 1, true), turn('tb1', 3, false, 'stale')]), knownTurnIds: ['ta1', 'tb1'] });
    expect(await turnsNow()).toEqual(['ta1:done:ta1', 'tb1:done:tb1', 'ta2:done:ta2']);
    // A turn the saver knew and no longer names goes; the others stay.
    await copy.db.saveThread(copy.root, { thread: chat([turn('ta1', 1, true)]), knownTurnIds: ['ta1', 'ta2'] });
    expect(await turnsNow()).toEqual(['ta1:done:ta1', 'tb1:done:tb1']);
  });

  it('tells a page whether another page wrote the file since it last read or wrote it', async () => {
    const other = createHistoryDatabase();
    expect(await copy.db.changedElsewhere(copy.root)).toBe(true);
    await copy.db.saveThread(copy.root, { thread: { id: 'a', turns: [] } });
    expect(await copy.db.changedElsewhere(copy.root)).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 5));
    await other.saveThread(copy.root, { thread: { id: 'b', turns: [] } });
    expect(await copy.db.changedElsewhere(copy.root)).toBe(true);
    await copy.db.loadIndex(copy.root);
    expect(await copy.db.changedElsewhere(copy.root)).toBe(false);
  });

  it('fails a thread without an id', async () => {
    await expect(copy.db.saveThread(copy.root, { thread: { id: '  ' } })).rejects.toThrow('thread.id is required');
  });

  it('keeps the tab map to existing threads and deletes threads with everything of theirs', async () => {
    await copy.db.saveThread(copy.root, { thread });
    await copy.db.saveThread(copy.root, { thread: { id: 'thread-2', turns: [{ id: 'turn-x', rawEvents: [{ id: 'e', role: 'user', content: 'hi' }] }] } });
    await copy.db.recordMutation(copy.root, { id: 'm1', threadId: 'thread-1', files: [{ path: 'a.ts', beforeContent: 'x', afterContent: 'only in m1' }] });
    await copy.db.recordMutation(copy.root, { id: 'm2', threadId: 'thread-2', files: [{ path: 'a.ts', beforeContent: 'x', afterContent: 'y' }] });
    await copy.db.saveTabMap(copy.root, { a: 'thread-1', b: 'thread-2', c: 'nope' });
    await copy.db.deleteThreads(copy.root, { threadIds: [' thread-1 ', 'thread-1', ''], tabThreadMap: { b: 'thread-2', a: 'thread-1' } });

    const index = await copy.db.loadIndex(copy.root);
    expect(index.threads.map((t) => t.id)).toEqual(['thread-2']);
    expect(index.tabThreadMap).toEqual({ b: 'thread-2' });
    const left = await fileRows(
      copy.root,
      `SELECT (SELECT group_concat(id) FROM workspace_mutations) AS mutations, (SELECT COUNT(*) FROM file_snapshots) AS snapshots,
        (SELECT COUNT(*) FROM raw_events) AS events, (SELECT COUNT(*) FROM raw_event_observation_files) AS files`,
    );
    expect(left).toEqual([{ mutations: 'm2', snapshots: 2, events: 1, files: 0 }]);
  });
});

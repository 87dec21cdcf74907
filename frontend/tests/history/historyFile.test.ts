// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';

import { databaseBytes } from '../../src/history/engine';
import { checkExport, createHistoryDatabase } from '../../src/history/historyDatabase';
import { memoryFolder } from '../support/memoryDirectory';
import { fileRows, startHistoryEngine, storeFileOf, storedBytes } from './historyFileRows';

beforeAll(() => startHistoryEngine());

const sameBytes = (a: Uint8Array | null, b: Uint8Array | null) => Boolean(a && b) && Buffer.from(a!).equals(Buffer.from(b!));
const thread = (id: string) => ({ thread: { id, turns: [{ id: `${id}-turn`, rawEvents: [{ id: 'e', role: 'user', content: 'hi' }] }] } });

describe('the history file', () => {
  it('is written under the brain folder as an SQLite file of version 1 with the feed view', async () => {
    const root = await memoryFolder('copy', { 'src/a.ts': 'x' });
    await createHistoryDatabase().saveThread(root, thread('t1'));
    const bytes = await storedBytes(root);
    expect(new TextDecoder().decode(bytes!.slice(0, 15))).toBe('SQLite format 3');
    expect(await fileRows(root, 'PRAGMA user_version')).toEqual([{ user_version: 1 }]);
    expect(await fileRows(root, "SELECT name FROM sqlite_master WHERE type = 'view'")).toEqual([{ name: 'conversation_feed_ui_v1' }]);
  });

  it('adds the later columns to an older file and keeps its rows', async () => {
    const root = await memoryFolder('copy');
    await storeFileOf(
      root,
      `CREATE TABLE threads (id TEXT PRIMARY KEY, title TEXT NOT NULL, summary TEXT NOT NULL DEFAULT '', tags_json TEXT NOT NULL DEFAULT '[]',
         status TEXT NOT NULL DEFAULT 'active', model TEXT, active_plan_json TEXT, ledger_json TEXT NOT NULL DEFAULT '[]', created_at TEXT, updated_at TEXT);
       CREATE TABLE turns (id TEXT PRIMARY KEY, thread_id TEXT NOT NULL, turn_index INTEGER NOT NULL, user_message_json TEXT, started_at TEXT,
         completed_at TEXT, token_usage_json TEXT NOT NULL DEFAULT '{}', tool_count INTEGER NOT NULL DEFAULT 0, model TEXT, metadata_json TEXT, cloud_run_id TEXT);
       CREATE TABLE raw_event_observation_blocks (storage_id TEXT NOT NULL, relation TEXT NOT NULL, ordinal INTEGER NOT NULL, block_id TEXT NOT NULL,
         path TEXT, lane TEXT, kind TEXT, name TEXT, block_role TEXT, start_line INTEGER, end_line INTEGER, total_lines INTEGER, complete_file INTEGER,
         PRIMARY KEY (storage_id, relation, ordinal));
       INSERT INTO threads (id, title, created_at) VALUES ('kept', 'Kept', '2025-05-05T00:00:00Z');
       INSERT INTO turns (id, thread_id, turn_index) VALUES ('kept-turn', 'kept', 0);`,
    );
    const db = createHistoryDatabase();
    const index = await db.loadIndex(root);
    expect(index.threads.map((t) => [t.id, t.title, t.turns.map((turn) => turn.id)])).toEqual([['kept', 'Kept', ['kept-turn']]]);

    await db.saveThread(root, {
      thread: { id: 'new', metadata: { a: 1 }, turns: [{ id: 'n1', remoteTunnelRunId: 'run-1', rawEvents: [{ id: 'e', observation: { blocks: [{ id: 'b', editMode: 'insert', content: 'c' }] } }] }] },
    });
    const columns = async (table: string) => (await fileRows(root, `PRAGMA table_info(${table})`)).map((row) => row.name);
    expect(await columns('turns')).toContain('remote_tunnel_run_id');
    expect(await columns('threads')).toContain('metadata_json');
    expect(await columns('raw_event_observation_blocks')).toEqual(expect.arrayContaining(['edit_mode', 'content']));
    const again = await db.loadIndex(root);
    expect(again.threads.map((t) => t.id).sort()).toEqual(['kept', 'new']);
    const saved = again.threads.find((t) => t.id === 'new')!;
    expect(saved.metadata).toEqual({ a: 1 });
    expect(saved.turns[0].remoteTunnelRunId).toBe('run-1');
    expect(saved.turns[0].rawEvents[0].observation).toEqual({ blocks: [{ id: 'b', editMode: 'insert', content: 'c' }] });
  });

  it('keeps a file that cannot be loaded aside and starts a new database', async () => {
    const garbage = new TextEncoder().encode('not a database at all, '.repeat(20));
    const root = await memoryFolder('copy', { '.WorkspaceBrain/workspace-history.sqlite': garbage });
    const db = createHistoryDatabase();
    expect(await db.loadIndex(root)).toEqual({ threads: [], tabThreadMap: {}, project: null });
    expect(await storedBytes(root, 'workspace-history.sqlite.corrupt')).toEqual(garbage);
    expect(await storedBytes(root)).toBeNull();

    await db.saveThread(root, thread('fresh'));
    expect((await db.loadIndex(root)).threads.map((t) => t.id)).toEqual(['fresh']);
  });

  it('keeps a file that fails the integrity check aside', async () => {
    const root = await memoryFolder('copy');
    // An index whose stored order no longer matches its definition: every row is missing from it.
    await storeFileOf(
      root,
      `CREATE TABLE t (a TEXT); CREATE INDEX i ON t (a);
       WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) INSERT INTO t SELECT 'row ' || x FROM n;
       PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX i ON t (a DESC)' WHERE name = 'i'; PRAGMA writable_schema = OFF;`,
    );
    const stored = await storedBytes(root);
    const db = createHistoryDatabase();
    await db.saveThread(root, thread('after'));
    expect(sameBytes(await storedBytes(root, 'workspace-history.sqlite.corrupt'), stored)).toBe(true);
    expect(await fileRows(root, "SELECT name FROM sqlite_schema WHERE name IN ('t', 'i')")).toEqual([]);
    expect((await db.loadIndex(root)).threads.map((t) => t.id)).toEqual(['after']);
  });
});

describe('the export check', () => {
  const header = new TextEncoder().encode('SQLite format 3\u0000');
  const sized = (size: number, start: Uint8Array = header) => {
    const bytes = new Uint8Array(size);
    bytes.set(start.slice(0, size));
    return bytes;
  };
  it.each([
    ['nothing', null, 'WorkspaceBrain SQLite export is invalid'],
    ['99 bytes with the header', sized(99), 'WorkspaceBrain SQLite export is invalid'],
    ['100 bytes without the zero byte', sized(100, new TextEncoder().encode('SQLite format 3!')), 'WorkspaceBrain SQLite export is not a SQLite database'],
    ['100 bytes of another format', sized(100, new TextEncoder().encode('PK\u0003\u0004')), 'WorkspaceBrain SQLite export is not a SQLite database'],
    ['100 bytes with the header', sized(100), null],
  ])('%s', (_, bytes, failure) => {
    if (failure) expect(() => checkExport(bytes)).toThrow(failure);
    else expect(() => checkExport(bytes)).not.toThrow();
  });
});

describe('the write queue', () => {
  it('keeps the last good file when an export fails, and runs the writes after a failed one', async () => {
    const root = await memoryFolder('copy');
    let failingExports = 0;
    const db = createHistoryDatabase({
      exportDatabase: (sqlite, database) => (failingExports-- > 0 ? new Uint8Array(10) : databaseBytes(sqlite, database)),
    });
    await db.saveThread(root, thread('first'));
    const good = await storedBytes(root);

    failingExports = 1;
    await expect(db.saveThread(root, thread('second'))).rejects.toThrow('WorkspaceBrain SQLite export is invalid');
    expect(sameBytes(await storedBytes(root), good)).toBe(true);

    failingExports = 1;
    const failing = db.saveThread(root, thread('third'));
    const after = db.saveThread(root, thread('fourth'));
    await expect(failing).rejects.toThrow('WorkspaceBrain SQLite export is invalid');
    await after;
    expect((await db.loadIndex(root)).threads.map((t) => t.id).sort()).toEqual(['first', 'fourth']);
  });

  it('lets a read wait for every queued write', async () => {
    const root = await memoryFolder('copy');
    const db = createHistoryDatabase();
    const writes = ['a', 'b', 'c', 'd'].map((id) => db.saveThread(root, thread(id)));
    const index = await db.loadIndex(root);
    await Promise.all(writes);
    expect(index.threads.map((t) => t.id).sort()).toEqual(['a', 'b', 'c', 'd']);
  });

  it('rolls back a failed save and keeps the file as it was', async () => {
    const root = await memoryFolder('copy');
    const db = createHistoryDatabase();
    await db.saveThread(root, thread('kept'));
    const before = await storedBytes(root);
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    await expect(db.saveThread(root, { thread: { id: 'kept', title: 'Changed', turns: [{ id: 'x', rawEvents: [{ args: circular }] }] } })).rejects.toThrow();
    expect(sameBytes(await storedBytes(root), before)).toBe(true);
    expect((await db.loadIndex(root)).threads.map((t) => [t.id, t.title])).toEqual([['kept', 'New Chat']]);
  });
});

// Reading and writing a working copy's history file directly with SQLite, the
// way any SQLite tool would, to check what the database operations stored;
// the engine's start before the cases, and a fresh database and working copy for each.
import { beforeAll, beforeEach } from 'vitest';

import { databaseBytes, databaseOfBytes, emptyDatabase, loadSqlite } from '../../src/history/engine';
import { createHistoryDatabase, type HistoryDatabase } from '../../src/history/historyDatabase';
import { memoryFolder, type MemoryDirectory } from '../support/memoryDirectory';

export async function storedBytes(root: MemoryDirectory, name = 'workspace-history.sqlite'): Promise<Uint8Array | null> {
  const brain = root.children.get('.WorkspaceBrain');
  if (!brain || brain.kind !== 'directory') return null;
  const file = brain.children.get(name);
  return file && file.kind === 'file' ? file.bytes : null;
}

export async function fileRows(root: MemoryDirectory, sql: string, bind: (string | number)[] = []): Promise<Record<string, unknown>[]> {
  const bytes = await storedBytes(root);
  if (!bytes) throw new Error('no history file');
  const sqlite = await loadSqlite();
  const db = databaseOfBytes(sqlite, bytes);
  try {
    return db.selectObjects(sql, bind);
  } finally {
    db.close();
  }
}

/** Stores a history file made by the given SQL script. */
export async function storeFileOf(root: MemoryDirectory, script: string): Promise<void> {
  const sqlite = await loadSqlite();
  const db = emptyDatabase(sqlite);
  db.exec(script);
  const bytes = databaseBytes(sqlite, db);
  db.close();
  const brain = await root.getDirectoryHandle('.WorkspaceBrain', { create: true });
  (await brain.getFileHandle('workspace-history.sqlite', { create: true })).bytes = bytes;
}

/** Runs SQL on the stored file and stores the result. */
export async function changeFile(root: MemoryDirectory, script: string): Promise<void> {
  const sqlite = await loadSqlite();
  const db = databaseOfBytes(sqlite, (await storedBytes(root))!);
  db.exec(script);
  const bytes = databaseBytes(sqlite, db);
  db.close();
  const brain = await root.getDirectoryHandle('.WorkspaceBrain');
  (await brain.getFileHandle('workspace-history.sqlite')).bytes = bytes;
}

/**
 * Starts the engine and runs one save and load through it, so that the cases do not pay its one-time
 * costs (compiling its WebAssembly, the first runs of its code).
 */
export async function startHistoryEngine(): Promise<void> {
  await loadSqlite();
  const scratch = await memoryFolder('scratch');
  const db = createHistoryDatabase();
  await db.saveThread(scratch, { thread: { id: 'warm', turns: [{ id: 'w', rawEvents: [{ id: 'e', role: 'user', observation: { paths: ['/a'] } }] }] } });
  await db.recordMutation(scratch, { id: 'm', files: [{ path: '/a', beforeContent: 'a', afterContent: 'b' }] });
  await db.loadIndex(scratch);
  await db.latestMutation(scratch);
}

export interface HistoryCopy {
  db: HistoryDatabase;
  root: MemoryDirectory;
}

/** Starts the engine before the cases and gives each case a new database and an empty working copy "copy". */
export function useHistoryCopy(): HistoryCopy {
  const copy = {} as HistoryCopy;
  beforeAll(() => startHistoryEngine());
  beforeEach(async () => {
    copy.db = createHistoryDatabase();
    copy.root = await memoryFolder('copy');
  });
  return copy;
}

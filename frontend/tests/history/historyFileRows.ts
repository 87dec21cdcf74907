// Reading and writing a working copy's history file directly with SQLite, the
// way any SQLite tool would, to check what the database operations stored.
import { databaseBytes, databaseOfBytes, emptyDatabase, loadSqlite } from '../../src/history/engine';
import type { MemoryDirectory } from '../support/memoryDirectory';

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

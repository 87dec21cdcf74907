// The SQLite history file of a browser folder's working copy: the mutation
// ledger, and the chats an earlier version kept there (the page reads them
// once into its record files, recordStore.ts). It is loaded whole into memory
// for every operation and written back after every change. All writes of the
// page run in one queue, and reads take their turn in it.
import { databaseBytes, databaseOfBytes, emptyDatabase, loadSqlite, type Database, type Sqlite3 } from './engine';
import { asCopyRoot, CORRUPT_FILE, historyStamp, readHistoryBytes, removeHistoryFile, writeHistoryBytes, type CopyRoot } from './historyFile';
import { checkMutation, checkMutationId, latestMutationRows, markRolledBackRows, recordMutationRows, snapshotsOfFiles } from './mutationRows';
import { writeObservation } from './observationRows';
import { ADDED_COLUMNS, FEED_VIEW, SCHEMA_SQL } from './schema';
import { Statements } from './statements';
import { WriteQueue } from './writeQueue';
import { deleteThreadRows, loadIndexRows, saveProjectRow, saveTabMapRows, saveThreadRows, threadIdOf } from './threadRows';
import {
  EXPORT_INVALID,
  EXPORT_NOT_SQLITE,
  INTEGRITY_FAILED,
  type HistoryIndex,
  type HistoryMutation,
  type HistoryThread,
  type Json,
  type MutationInput,
  type SaveThreadInput,
} from './types';

const SQLITE_HEADER = 'SQLite format 3\u0000';
const MIN_EXPORT_BYTES = 100;

/** Fails unless the bytes can be a whole SQLite database file. */
export function checkExport(bytes: Uint8Array | null | undefined): void {
  if (!bytes || bytes.byteLength < MIN_EXPORT_BYTES) throw new Error(EXPORT_INVALID);
  for (let i = 0; i < SQLITE_HEADER.length; i += 1) {
    if (bytes[i] !== SQLITE_HEADER.charCodeAt(i)) throw new Error(EXPORT_NOT_SQLITE);
  }
}

function runSchema(db: Database): void {
  try {
    db.exec(SCHEMA_SQL);
  } catch (error) {
    const message = String((error as Error)?.message ?? error);
    if (!(message.includes(FEED_VIEW) && message.includes('already exists'))) throw error;
  }
  for (const { table, column } of ADDED_COLUMNS) {
    const columns = db.selectObjects(`PRAGMA table_info(${table})`).map((row) => row.name);
    if (!columns.includes(column)) db.exec(`ALTER TABLE ${table} ADD COLUMN ${column} TEXT`);
  }
  const answers = db.selectValues('PRAGMA integrity_check');
  if (answers.length !== 1 || answers[0] !== 'ok') throw new Error(INTEGRITY_FAILED);
}

export interface HistoryDatabaseOptions {
  /** How the database becomes the bytes written to the file (the engine's export by default). */
  exportDatabase?: (sqlite: Sqlite3, db: Database) => Uint8Array;
}

export interface HistoryDatabase {
  loadIndex(root: unknown): Promise<HistoryIndex>;
  /** One chat as stored; null for none (never saved, or deleted). */
  loadThread(root: unknown, threadId: string): Promise<HistoryThread | null>;
  /** Whether the chat was deleted (by any page); a deleted chat is never saved again. */
  isDeleted(root: unknown, threadId: string): Promise<boolean>;
  saveThread(root: unknown, input: SaveThreadInput): Promise<void>;
  saveTabMap(root: unknown, tabThreadMap: Record<string, string>): Promise<void>;
  deleteThreads(root: unknown, input: { threadIds: readonly string[]; tabThreadMap?: Record<string, string> }): Promise<void>;
  saveProject(root: unknown, project: Json | null): Promise<void>;
  recordMutation(root: unknown, mutation: MutationInput): Promise<void>;
  latestMutation(root: unknown, input?: { path?: string | null }): Promise<HistoryMutation | null>;
  markRolledBack(root: unknown, input: { mutationId: string; rollbackMutationId?: string | null; rolledBackAt?: string | null }): Promise<boolean>;
  /** Whether the chat (the file, without one) changed since this page last read or wrote it: another page on the folder wrote it. */
  changedElsewhere(root: unknown, threadId?: string): Promise<boolean>;
}

interface LockManagerLike {
  request<T>(name: string, work: () => Promise<T>): Promise<T>;
}

/**
 * Runs `work` while no other page of the browser works on the same copy's history file: every
 * operation loads the file, changes it and writes it whole, so two tabs on one folder would
 * otherwise each write over what the other wrote meanwhile. Without Web Locks it simply runs.
 */
function acrossPages<T>(root: CopyRoot, work: () => Promise<T>): Promise<T> {
  const locks = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
  const name = (root as { name?: unknown }).name;
  if (!locks || typeof locks.request !== 'function' || typeof name !== 'string' || !name) return work();
  return locks.request(`quorvex-history:${name}`, work);
}

/** Loads the file into memory; a file that cannot be used is kept aside and a new database begun. */
async function open(root: CopyRoot): Promise<{ sqlite: Sqlite3; db: Database }> {
  const sqlite = await loadSqlite();
  const bytes = await readHistoryBytes(root);
  if (bytes && bytes.byteLength > 0) {
    let db: Database | null = null;
    try {
      db = databaseOfBytes(sqlite, bytes);
      runSchema(db);
      return { sqlite, db };
    } catch (error) {
      db?.close();
      console.warn('[history] Keeping the unreadable history file aside:', error);
      await writeHistoryBytes(root, bytes, CORRUPT_FILE);
      await removeHistoryFile(root);
    }
  }
  const db = emptyDatabase(sqlite);
  try {
    runSchema(db);
  } catch (error) {
    db.close();
    throw error;
  }
  return { sqlite, db };
}

export function createHistoryDatabase(options: HistoryDatabaseOptions = {}): HistoryDatabase {
  const queue = new WriteQueue();
  const exportDatabase = options.exportDatabase ?? databaseBytes;
  /** Each copy's file as this page last read or wrote it. */
  const stamps = new Map<CopyRoot, string>();
  const noteStamp = async (root: CopyRoot) => {
    stamps.set(root, await historyStamp(root).catch(() => 'unknown'));
  };

  /**
   * A read takes its turn in the queue as well: it starts once every write before it settled, and a
   * file it finds unusable is moved aside before any later write opens the file.
   */
  function read<T>(rootHandle: unknown, work: (statements: Statements) => T): Promise<T> {
    const root = asCopyRoot(rootHandle);
    return queue.run(() =>
      acrossPages(root, async () => {
        const { db } = await open(root);
        const statements = new Statements(db);
        try {
          return work(statements);
        } finally {
          statements.finalize();
          db.close();
          await noteStamp(root);
        }
      }),
    );
  }

  function write<T>(rootHandle: unknown, work: (statements: Statements) => T): Promise<T> {
    const root = asCopyRoot(rootHandle);
    return queue.run(() =>
      acrossPages(root, async () => {
        const { sqlite, db } = await open(root);
        const statements = new Statements(db);
        try {
          const result = work(statements);
          const bytes = exportDatabase(sqlite, db);
          checkExport(bytes);
          await writeHistoryBytes(root, bytes);
          await noteStamp(root);
          return result;
        } finally {
          statements.finalize();
          db.close();
        }
      }),
    );
  }

  const observe = (statements: Statements) => (storageId: string, observation: unknown) => writeObservation(statements, storageId, observation);

  return {
    loadIndex: (root) => read(root, loadIndexRows),

    loadThread: (root, threadId) => read(root, (statements) => loadIndexRows(statements).threads.find((thread) => thread.id === threadId) ?? null),

    // The one file keeps no record of what was deleted.
    isDeleted: async () => false,

    async saveThread(root, input) {
      threadIdOf(input?.thread);
      await write(root, (statements) => {
        saveThreadRows(statements, input.thread, observe(statements), input.knownTurnIds ?? null);
        if (input.tabThreadMap) saveTabMapRows(statements, input.tabThreadMap);
        if (input.project !== undefined) saveProjectRow(statements, input.project);
      });
    },

    saveTabMap: (root, tabThreadMap) => write(root, (statements) => saveTabMapRows(statements, tabThreadMap)),

    deleteThreads: (root, input) =>
      write(root, (statements) => {
        deleteThreadRows(statements, input.threadIds ?? []);
        if (input.tabThreadMap) saveTabMapRows(statements, input.tabThreadMap);
      }),

    saveProject: (root, project) => write(root, (statements) => saveProjectRow(statements, project)),

    async recordMutation(root, mutation) {
      const checked = checkMutation(mutation);
      const snapshots = await snapshotsOfFiles(checked.files);
      await write(root, (statements) => recordMutationRows(statements, mutation, checked, snapshots));
    },

    async changedElsewhere(rootHandle) {
      const root = asCopyRoot(rootHandle);
      const seen = stamps.get(root);
      return seen === undefined || seen !== (await historyStamp(root).catch(() => 'unknown'));
    },

    latestMutation: (root, input = {}) => read(root, (statements) => latestMutationRows(statements, input.path)),

    async markRolledBack(root, input) {
      const id = checkMutationId(input?.mutationId);
      return write(root, (statements) => markRolledBackRows(statements, id, input.rollbackMutationId, input.rolledBackAt));
    },
  };
}

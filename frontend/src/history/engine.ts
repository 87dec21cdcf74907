// The SQLite engine compiled to WebAssembly, loaded on first use (the
// desktop window never loads it), and the two moves between a database and
// its file's bytes.
import type init from '@sqlite.org/sqlite-wasm';

export type Sqlite3 = Awaited<ReturnType<typeof init>>;
export type Database = InstanceType<Sqlite3['oo1']['DB']>;

let engine: Promise<Sqlite3> | null = null;

/**
 * The engine's start tries to set up its OPFS file storage, which needs cross-origin isolation; the
 * history never uses it (its database lives in memory and is written to the copy as a file), so
 * that refusal is no warning of ours. Everything else the engine warns about is logged.
 */
const UNUSED_STORAGE_REFUSAL = /inability to install OPFS/i;

function engineWarning(...args: unknown[]): void {
  if (args.some((arg) => typeof arg === 'string' && UNUSED_STORAGE_REFUSAL.test(arg))) return;
  console.warn('[history] sqlite:', ...args);
}

/** The engine, loaded once per page; a failed load is tried again next time. */
export function loadSqlite(): Promise<Sqlite3> {
  if (!engine) {
    engine = import('@sqlite.org/sqlite-wasm')
      .then((module) => {
        // Read (and removed) by the engine's start.
        (globalThis as { sqlite3ApiConfig?: Record<string, unknown> }).sqlite3ApiConfig = { warn: engineWarning };
        return module.default({ print: () => undefined, printErr: (...args: unknown[]) => console.warn('[history] sqlite:', ...args) });
      })
      .catch((error) => {
        engine = null;
        throw error;
      });
  }
  return engine;
}

/** An in-memory database holding a copy of the bytes; the engine owns (and frees) its copy. */
export function databaseOfBytes(sqlite: Sqlite3, bytes: Uint8Array): Database {
  const db = new sqlite.oo1.DB(':memory:', 'c');
  const { capi, wasm } = sqlite;
  const pointer = wasm.allocFromTypedArray(bytes);
  const rc = capi.sqlite3_deserialize(
    db,
    'main',
    pointer,
    bytes.byteLength,
    bytes.byteLength,
    capi.SQLITE_DESERIALIZE_FREEONCLOSE | capi.SQLITE_DESERIALIZE_RESIZEABLE,
  );
  if (rc !== 0) {
    // On failure the engine has already freed the buffer it was given.
    db.close();
    throw new Error(`sqlite3_deserialize failed (${rc})`);
  }
  return db;
}

export function emptyDatabase(sqlite: Sqlite3): Database {
  return new sqlite.oo1.DB(':memory:', 'c');
}

export function databaseBytes(sqlite: Sqlite3, db: Database): Uint8Array {
  return sqlite.capi.sqlite3_js_db_export(db);
}

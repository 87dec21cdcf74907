// The write-through copy of the symbol index in IndexedDB: one entry per file
// path, overwritten on each parse. The page never reads it back.
import type { DeclarationChunk } from './declarations';

const DATABASE = 'vantor-symbol-index';
const VERSION = 1;
const STORE = 'symbols';

export interface StoredSymbols {
  hash: string;
  chunks: DeclarationChunk[];
  timestamp: number;
}

export interface SymbolStore {
  put(path: string, entry: StoredSymbols): Promise<void>;
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DATABASE, VERSION);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(`Could not open ${DATABASE}`));
    request.onblocked = () => reject(new Error(`Opening ${DATABASE} is blocked by another tab`));
  });
}

/** The IndexedDB store; the connection is opened on the first write and kept. */
export function indexedDbSymbolStore(factory: IDBFactory | undefined = globalThis.indexedDB): SymbolStore | null {
  if (!factory) return null;
  let connection: Promise<IDBDatabase> | null = null;
  return {
    async put(path, entry) {
      connection ??= openDatabase(factory).catch((error) => {
        connection = null;
        throw error;
      });
      const database = await connection;
      await new Promise<void>((resolve, reject) => {
        const transaction = database.transaction(STORE, 'readwrite');
        transaction.objectStore(STORE).put(entry, path);
        transaction.oncomplete = () => resolve();
        transaction.onerror = () => reject(transaction.error ?? new Error('Symbol store write failed'));
        transaction.onabort = () => reject(transaction.error ?? new Error('Symbol store write aborted'));
      });
    },
  };
}

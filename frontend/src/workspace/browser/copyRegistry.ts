// Which working copy in the browser's private storage belongs to which folder
// of the user's machine: the folder's own handle, kept in IndexedDB (the one
// place a browser keeps a granted folder's handle across visits) beside the
// name of its copy. A copy is found again by the folder's identity
// (`isSameEntry`), never by its name, so two folders that share a name never
// share a copy.
import type { DirectoryHandle } from './handles';

const DATABASE = 'vantor-working-copies';
const VERSION = 1;
const STORE = 'copies';

/** One working copy and the folder it was made from. */
export interface CopyOwner {
  /** The copy's directory in the private storage; the record's key. */
  copyName: string;
  /** The folder's name when the copy was made (a folder keeps its name while it is the same folder). */
  folderName: string;
  folder: DirectoryHandle;
}

export interface CopyRegistry {
  owners(): Promise<CopyOwner[]>;
  /** Records a new owner; false when its copy name is taken already (another page claimed it first). */
  claim(owner: CopyOwner): Promise<boolean>;
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DATABASE, VERSION);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE, { keyPath: 'copyName' });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(`Could not open ${DATABASE}.`));
    request.onblocked = () => reject(new Error(`Opening ${DATABASE} is blocked by another tab.`));
  });
}

function indexedDbRegistry(factory: IDBFactory): CopyRegistry {
  const withStore = async <T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> => {
    const database = await openDatabase(factory);
    try {
      return await new Promise<T>((resolve, reject) => {
        const transaction = database.transaction(STORE, mode);
        const request = work(transaction.objectStore(STORE));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error ?? request.error ?? new Error(`${DATABASE} failed.`));
        transaction.onabort = () => reject(transaction.error ?? request.error ?? new Error(`${DATABASE} was aborted.`));
      });
    } finally {
      database.close();
    }
  };
  return {
    async owners() {
      const rows = await withStore<unknown[]>('readonly', (store) => store.getAll());
      return rows.filter(isOwner);
    },
    async claim(owner) {
      try {
        await withStore('readwrite', (store) => store.add({ copyName: owner.copyName, folderName: owner.folderName, folder: owner.folder }));
        return true;
      } catch (error) {
        if ((error as { name?: string } | null)?.name === 'ConstraintError') return false;
        throw error;
      }
    },
  };
}

function isOwner(row: unknown): row is CopyOwner {
  if (!row || typeof row !== 'object') return false;
  const { copyName, folderName, folder } = row as Record<string, unknown>;
  return typeof copyName === 'string' && typeof folderName === 'string' && !!folder && typeof (folder as DirectoryHandle).isSameEntry === 'function';
}

function memoryRegistry(): CopyRegistry {
  const owners = new Map<string, CopyOwner>();
  return {
    async owners() {
      return Array.from(owners.values());
    },
    async claim(owner) {
      if (owners.has(owner.copyName)) return false;
      owners.set(owner.copyName, owner);
      return true;
    },
  };
}

// Without IndexedDB the owners are known for the life of the page, per private storage.
const pageRegistries = new WeakMap<object, CopyRegistry>();

/** The registry of the copies in `storage`: IndexedDB where the browser has it. */
export function copyRegistryFor(storage: DirectoryHandle, factory: IDBFactory | undefined = globalThis.indexedDB): CopyRegistry {
  if (factory) return indexedDbRegistry(factory);
  let registry = pageRegistries.get(storage);
  if (!registry) pageRegistries.set(storage, (registry = memoryRegistry()));
  return registry;
}

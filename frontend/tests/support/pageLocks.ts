// What the browser gives every page of an origin, for tests that run outside
// a browser: Web Locks (exclusive locks by name, `ifAvailable`, `query`),
// local storage and broadcast channels shared by the pages, and a page's view of a folder that can
// hold its work and die, as a page that is reloaded does (what it had not
// finished never lands, and the locks it held go free).
import { vi } from 'vitest';

import type { MemoryDirectory } from './memoryDirectory';
import { originChannel } from './originChannel';

type Work = (lock: unknown) => unknown;
interface Grant {
  name: string;
  freed: boolean;
}

/** Exclusive locks by name, granted in the order asked for: the browser's table of an origin's locks. */
export class MemoryLocks {
  private held = new Map<string, Grant>();
  private waiting: { name: string; grant: (grant: Grant) => void }[] = [];

  /** Asks for the lock; `granted` hears the grant before the work runs. */
  request<T>(name: string, optionsOrWork: { ifAvailable?: boolean } | Work, maybeWork?: Work, granted: (grant: Grant) => void = () => {}): Promise<T> {
    const options = typeof optionsOrWork === 'function' ? {} : optionsOrWork;
    const work = (typeof optionsOrWork === 'function' ? optionsOrWork : maybeWork)!;
    const run = async (grant: Grant | null) => {
      if (grant) granted(grant);
      try {
        return (await work(grant ? { name } : null)) as T;
      } finally {
        if (grant) this.free(grant);
      }
    };
    if (!this.held.has(name) && !this.waiting.some((entry) => entry.name === name)) {
      const grant = { name, freed: false };
      this.held.set(name, grant);
      return run(grant);
    }
    if (options.ifAvailable) return run(null);
    return new Promise<T>((resolve, reject) => {
      this.waiting.push({ name, grant: (grant) => run(grant).then(resolve, reject) });
    });
  }

  async query() {
    return { held: [...this.held.keys()].map((name) => ({ name })), pending: this.waiting.map((entry) => ({ name: entry.name })) };
  }

  /** Frees a grant once (its work ended, or its page went away). */
  free(grant: Grant) {
    if (grant.freed) return;
    grant.freed = true;
    if (this.held.get(grant.name) === grant) this.held.delete(grant.name);
    const next = this.waiting.findIndex((entry) => entry.name === grant.name);
    if (next < 0) return;
    const [entry] = this.waiting.splice(next, 1);
    const granted = { name: grant.name, freed: false };
    this.held.set(grant.name, granted);
    entry.grant(granted);
  }
}

const never = <T>() => new Promise<T>(() => {});

/** One page's Web Locks on the origin's table: when the page goes away, the locks it holds go free and its work stops. */
export class PageLocks {
  private mine = new Set<Grant>();
  private dead = false;

  constructor(private readonly table: MemoryLocks) {}

  request<T>(name: string, optionsOrWork: { ifAvailable?: boolean } | Work, maybeWork?: Work): Promise<T> {
    if (this.dead) return never<T>();
    const options = typeof optionsOrWork === 'function' ? {} : optionsOrWork;
    const work = (typeof optionsOrWork === 'function' ? optionsOrWork : maybeWork)!;
    let grant: Grant | null = null;
    return this.table.request<T>(
      name,
      options,
      async (lock) => {
        if (this.dead) return never<T>();
        try {
          return (await work(lock)) as T;
        } finally {
          if (grant) this.mine.delete(grant);
        }
      },
      (given) => {
        // A lock granted to a page gone goes free at once.
        if (this.dead) return this.table.free(given);
        grant = given;
        this.mine.add(given);
      },
    );
  }

  query() {
    return this.dead ? never<Awaited<ReturnType<MemoryLocks['query']>>>() : this.table.query();
  }

  kill() {
    this.dead = true;
    for (const grant of this.mine) this.table.free(grant);
    this.mine.clear();
  }
}

/** Local storage as the browser keeps it for an origin. */
export function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    key: (index: number) => [...items.keys()][index] ?? null,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, String(value)),
    removeItem: (key: string) => void items.delete(key),
    clear: () => items.clear(),
  };
}

/** Gives the test's pages local storage, broadcast channels and the origin's table of Web Locks; gives the table. */
export function installPageApis(): MemoryLocks {
  const table = new MemoryLocks();
  vi.stubGlobal('localStorage', memoryStorage());
  vi.stubGlobal('BroadcastChannel', originChannel());
  enterPage(table);
  return table;
}

/** A page comes up on the origin: the Web Locks it sees from now on; gives them. */
export function enterPage(table: MemoryLocks): PageLocks {
  const locks = new PageLocks(table);
  vi.stubGlobal('navigator', { locks });
  return locks;
}

const isHandleLike = (value: unknown): value is object => typeof value === 'object' && value !== null && ('kind' in value || 'close' in value);
const LISTINGS = new Set<PropertyKey>(['keys', 'entries', 'values', Symbol.asyncIterator]);

/**
 * A page's view of the folder: `hold` makes its file work wait, `release` lets it go on, `kill` ends the page (what
 * waits and all it asks later never lands nor answers, and the locks it holds go free).
 */
export function mortalView(root: MemoryDirectory, locks: PageLocks) {
  let gate: Promise<void> | null = null;
  let open = () => {};
  let dead = false;
  const pass = async () => {
    if (gate) await gate;
    if (dead) await never();
  };
  const wrap = <T extends object>(target: T): T =>
    new Proxy(target, {
      get(object, property) {
        const value = Reflect.get(object, property, object) as unknown;
        if (typeof value !== 'function' || LISTINGS.has(property)) return typeof value === 'function' ? value.bind(object) : value;
        return (...args: unknown[]) =>
          pass()
            .then(() => (value as (...a: unknown[]) => unknown).apply(object, args))
            .then((out) => (isHandleLike(out) ? wrap(out) : out));
      },
    });
  return {
    view: wrap(root),
    hold() {
      gate = new Promise<void>((resolve) => {
        open = resolve;
      });
    },
    release() {
      gate = null;
      open();
    },
    kill() {
      dead = true;
      locks.kill();
      gate = null;
      open();
    },
  };
}

// Pages of the browser edition on one folder share its history: a page that
// saved a thread tells the others on a channel named by the working copy, and
// they read the thread again. A turn running in a page holds a lock named by
// the copy and the chat for as long as it runs, so that another page knows
// the chat is busy there, and a page that finds a turn unfinished with no
// lock held knows its page went away. Without BroadcastChannel or Web Locks
// (an old browser) each page is on its own.
import { copyName } from '../history/recordFiles';

interface LockManagerLike {
  request<T>(name: string, options: { ifAvailable?: boolean; signal?: AbortSignal }, work: (lock: unknown) => Promise<T>): Promise<T>;
  query(): Promise<{ held?: { name?: string }[]; pending?: { name?: string }[] }>;
}

const locks = (): LockManagerLike | null => {
  const manager = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
  return manager && typeof manager.request === 'function' && typeof manager.query === 'function' ? manager : null;
};

/** The name of a working copy: its directory's name, or null for anything else. */
export const copyNameOf = copyName;

export interface HistoryChannel {
  /** Tells the other pages on the copy that the thread was saved. */
  tellSaved(threadId: string): void;
  /** Tells the other pages on the copy that the threads were deleted. */
  tellDeleted(threadIds: readonly string[]): void;
  close(): void;
}

const NOBODY: HistoryChannel = { tellSaved() {}, tellDeleted() {}, close() {} };

/** This page's name on the channels: what a page told itself is not heard as news. */
const PAGE = `page-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;

/** `hear` runs with the id of each thread another page on the copy saved, `hearDeleted` with the ids of the threads it deleted. */
export function openHistoryChannel(copy: unknown, hear: (threadId: string) => void = () => {}, hearDeleted: (threadIds: string[]) => void = () => {}): HistoryChannel {
  const name = copyNameOf(copy);
  if (!name || typeof BroadcastChannel !== 'function') return NOBODY;
  const channel = new BroadcastChannel(`quorvex-history:${name}`);
  channel.onmessage = (event: MessageEvent) => {
    const data = event.data as { threadId?: unknown; deleted?: unknown; page?: unknown } | null;
    if (data?.page === PAGE) return;
    if (typeof data?.threadId === 'string') hear(data.threadId);
    if (Array.isArray(data?.deleted)) hearDeleted(data.deleted.filter((id): id is string => typeof id === 'string'));
  };
  return {
    tellSaved(threadId) {
      channel.postMessage({ threadId, page: PAGE });
    },
    tellDeleted(threadIds) {
      channel.postMessage({ deleted: [...threadIds], page: PAGE });
    },
    close() {
      channel.close();
    },
  };
}

const turnLockName = (copyName: string, threadId: string) => `quorvex-turn:${copyName}:${threadId}`;

/**
 * Runs `work` holding the lock of the chat's turns on the copy; `busy` runs instead when another
 * page holds it (its turn on the chat is running). Without Web Locks `work` simply runs.
 */
export async function withTurnLock<T>(copy: unknown, threadId: string, work: () => Promise<T>, busy: () => T | Promise<T>): Promise<T> {
  const manager = locks();
  const name = copyNameOf(copy);
  if (!manager || !name) return work();
  return manager.request(turnLockName(name, threadId), { ifAvailable: true }, async (lock) => (lock ? work() : busy()));
}

const claimLockName = (copyName: string, threadId: string) => `quorvex-queue-claim:${copyName}:${threadId}`;

/**
 * Holds the chat's send claim on the copy: while a page takes a queued message of the chat off the kept queue and
 * starts its turn, no other page does the same. Resolves once held, with the release (at once without Web Locks).
 */
export function holdSendClaim(copy: unknown, threadId: string): Promise<() => void> {
  const manager = locks();
  const name = copyNameOf(copy);
  if (!manager || !name) return Promise.resolve(() => {});
  return new Promise((held) => {
    manager
      .request(claimLockName(name, threadId), {}, () => new Promise<void>((release) => held(() => release())))
      .catch(() => held(() => {}));
  });
}

/**
 * The chats of the copy whose turn runs in some page now (with `waiting`, also those whose turn a page waits to
 * start); null when the browser cannot tell.
 */
export async function chatsRunningOn(copy: unknown, options: { waiting?: boolean } = {}): Promise<Set<string> | null> {
  const manager = locks();
  const name = copyNameOf(copy);
  if (!manager || !name) return null;
  const prefix = turnLockName(name, '');
  const state = await manager.query();
  const named = [...(state.held ?? []), ...(options.waiting ? (state.pending ?? []) : [])];
  return new Set(named.map((lock) => lock.name ?? '').filter((lockName) => lockName.startsWith(prefix)).map((lockName) => lockName.slice(prefix.length)));
}

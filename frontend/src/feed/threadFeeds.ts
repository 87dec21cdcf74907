// The feed items of each thread, and the current-thread feed (the desk
// chat's items as last loaded). The lanes and the history keep it filled:
// a feed is loaded when a chat is seated or shown, and forgotten when its
// side chat is released. The transcript reads it.
//
// Each feed keeps its items by id and in arrival order; its snapshot list is
// replaced, never changed in place, and listeners hear of a change once per
// task.

export interface FeedItem {
  id: string;
  type?: string;
  role?: string;
  threadId?: string;
  turnId?: string;
  content?: string;
  status?: string;
  metadata?: Record<string, unknown>;
  [key: string]: unknown;
}

type Listener = () => void;

interface Feed {
  items: readonly FeedItem[];
  listeners: Set<Listener>;
  pending: boolean;
}

const feeds = new Map<string, Feed>();
const current: Feed = { items: [], listeners: new Set(), pending: false };
let currentThreadId = '';

function feedOf(threadId: string): Feed {
  let feed = feeds.get(threadId);
  if (!feed) {
    feed = { items: [], listeners: new Set(), pending: false };
    feeds.set(threadId, feed);
  }
  return feed;
}

function notify(feed: Feed): void {
  if (feed.pending) return;
  feed.pending = true;
  queueMicrotask(() => {
    feed.pending = false;
    for (const listener of Array.from(feed.listeners)) listener();
  });
}

/** Items with an id, the first of each id kept, in their order. */
export function normalizeFeedItems(items: unknown): FeedItem[] {
  if (!Array.isArray(items)) return [];
  const seen = new Set<string>();
  const out: FeedItem[] = [];
  for (const entry of items) {
    if (!entry || typeof entry !== 'object') continue;
    const id = (entry as { id?: unknown }).id;
    if (typeof id !== 'string' || !id || seen.has(id)) continue;
    seen.add(id);
    out.push(entry as FeedItem);
  }
  return out;
}

/** Replaces a thread's feed with loaded items. */
export function hydrateThreadFeed(threadId: string, items: unknown): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(id);
  feed.items = normalizeFeedItems(items);
  notify(feed);
}

export function hasThreadFeed(threadId: string): boolean {
  return (feeds.get(threadId.trim())?.items.length ?? 0) > 0;
}

export function threadFeedItems(threadId: string): readonly FeedItem[] {
  return feeds.get(threadId.trim())?.items ?? [];
}

/** Forgets a thread's feed (its listeners stay subscribed and see an empty feed). */
export function dropThreadFeed(threadId: string): void {
  const id = threadId.trim();
  const feed = feeds.get(id);
  if (!feed) return;
  if (feed.listeners.size === 0) feeds.delete(id);
  else {
    feed.items = [];
    notify(feed);
  }
}

export function subscribeThreadFeed(threadId: string, listener: Listener): () => void {
  const feed = feedOf(threadId.trim());
  const entry: Listener = () => listener();
  feed.listeners.add(entry);
  return () => {
    feed.listeners.delete(entry);
  };
}

/** A sealed item: neither pending nor streaming, and not a running tool. */
export function isSealedItem(item: FeedItem): boolean {
  const meta = item.metadata ?? {};
  if (item.type === 'tool') return item.status !== 'running';
  return meta.pending !== true && meta.streaming !== true;
}

export function hasSealedItems(threadId: string): boolean {
  return threadFeedItems(threadId).some(isSealedItem);
}

// The current-thread feed.

export function currentFeedThreadId(): string {
  return currentThreadId;
}

export function currentThreadFeedItems(): readonly FeedItem[] {
  return current.items;
}

export function replaceCurrentThreadFeed(threadId: string, items: unknown): void {
  currentThreadId = threadId.trim();
  current.items = normalizeFeedItems(items);
  notify(current);
}

export function clearCurrentThreadFeed(): void {
  currentThreadId = '';
  if (current.items.length === 0) return;
  current.items = [];
  notify(current);
}

export function subscribeCurrentThreadFeed(listener: Listener): () => void {
  const entry: Listener = () => listener();
  current.listeners.add(entry);
  return () => {
    current.listeners.delete(entry);
  };
}

export function resetThreadFeedsForTests(): void {
  feeds.clear();
  current.items = [];
  current.listeners.clear();
  currentThreadId = '';
}

// The page-wide thread feed store: one state value (`FeedStoreState`: a feed
// per thread, created on first use, plus the current-thread feed for items
// that arrive without a thread id), changed only by dispatching a typed
// action to `feedReducer`. Each feed keeps its items by id in arrival order,
// splits them into the sealed part and the live part of its active run, and
// tells its listeners once per task, only when a list they read changed.
// The functions below are the store's doors: reads of the state and one
// action each.
import { metaOf, isToolItem, type FeedItem } from './feedItem';
import { joinTraces } from './itemMerge';
import { allOf, turnItems } from './feedLists';
import { feedReducer, threadOwningItem as owningItem, threadOwningTurn as owningTurn, type ArchitectureCard, type FeedAction, type SettleOptions } from './feedReducer';
import { EMPTY, feedOf, newFeedStoreState, type FeedItemHook, type FeedListenerKind, type FeedStoreState, type Listener } from './feedState';

export type { FeedItem } from './feedItem';
export type { FeedListenerKind } from './feedState';
export type { FeedAction } from './feedReducer';
export { isLiveItem, knownSharedStart } from './feedLists';
export { isStreamedStart, normalizeFeedItems, toolCallKey, turnScopedId } from './feedRows';

let state: FeedStoreState = newFeedStoreState();

/** Applies one change to the store. */
export function dispatchFeedAction(action: FeedAction): void {
  state = feedReducer(state, action);
}

/** How the store learns whether a thread generates in this window (the lanes' generating set). */
export function setGeneratingTest(test: ((threadId: string) => boolean) | null): void {
  state.generatingTest = test ?? (() => false);
}

/** A page-wide hook called with every changed item of the current-thread feed. */
export function setCurrentFeedItemHook(hook: FeedItemHook | null): void {
  state.itemHook = hook;
}

// Per-thread reads and changes.

export function subscribeThreadFeed(threadId: string, listener: Listener, kind: FeedListenerKind = 'all'): () => void {
  const feed = feedOf(state, threadId.trim());
  const entry: Listener = () => listener();
  feed.listeners[kind].add(entry);
  return () => {
    feed.listeners[kind].delete(entry);
  };
}

export function threadFeedItems(threadId: string): readonly FeedItem[] {
  const feed = state.feeds.get(threadId.trim());
  return feed ? allOf(feed) : EMPTY;
}
/** One item of a thread's feed by its id. */
export const threadFeedItem = (threadId: string, id: string): FeedItem | undefined => state.feeds.get(threadId.trim())?.byId.get(id);
/** A turn's items of a thread's feed, in the feed's order. */
export function threadTurnItems(threadId: string, turnId: string): FeedItem[] {
  const feed = state.feeds.get(threadId.trim());
  return feed ? turnItems(feed, turnId.trim()) : [];
}
export const sealedThreadFeedItems = (threadId: string): readonly FeedItem[] => state.feeds.get(threadId.trim())?.sealed ?? EMPTY;
export const liveThreadFeedItems = (threadId: string): readonly FeedItem[] => state.feeds.get(threadId.trim())?.live ?? EMPTY;
/** How many listeners a thread's feed has, over all its lists. */
export function threadFeedListenerCount(threadId: string): number {
  const feed = state.feeds.get(threadId.trim());
  if (!feed) return 0;
  return Object.values(feed.listeners).reduce((sum, set) => sum + set.size, 0);
}

export const hasThreadFeed = (threadId: string) => (state.feeds.get(threadId.trim())?.order.length ?? 0) > 0;

export function findFeedItem(id: string): FeedItem | undefined {
  for (const feed of state.feeds.values()) {
    const item = feed.byId.get(id);
    if (item) return item;
  }
  return state.current.byId.get(id);
}

export const threadOwningItem = (id: string): string => owningItem(state, id);
export const threadOwningTurn = (turnId: string): string => owningTurn(state, turnId);

export function upsertThreadFeedItems(threadId: string, items: readonly FeedItem[], options: { turnId?: string } = {}): void {
  dispatchFeedAction({ type: 'upsertItems', threadId, items, turnId: options.turnId });
}

export function upsertThreadFeedItem(threadId: string, item: FeedItem, options: { turnId?: string } = {}): void {
  upsertThreadFeedItems(threadId, [item], options);
}

export function setThreadActiveRun(threadId: string, turnId: string, model = ''): void {
  dispatchFeedAction({ type: 'setActiveRun', threadId, turnId, model });
}

/** Clears the active run; with a turn id only when it is that turn. */
export function clearThreadActiveRun(threadId: string, turnId = ''): void {
  dispatchFeedAction({ type: 'clearActiveRun', threadId, turnId });
}

export function threadActiveRun(threadId: string): { turnId: string; model: string } {
  const feed = state.feeds.get(threadId.trim());
  return { turnId: feed?.runTurnId ?? '', model: feed?.runModel ?? '' };
}

export function updateThreadFeedItem(threadId: string, id: string, update: (item: FeedItem) => FeedItem | null | undefined): void {
  dispatchFeedAction({ type: 'updateItem', threadId, id, update });
}

export function moveThreadFeedItemToEnd(threadId: string, id: string): void {
  dispatchFeedAction({ type: 'moveItemToEnd', threadId, id });
}

export function removeThreadFeedItems(threadId: string, ids: readonly string[]): void {
  dispatchFeedAction({ type: 'removeItems', threadId, ids });
}

export const removeThreadFeedItem = (threadId: string, id: string) => removeThreadFeedItems(threadId, [id]);

/** Forgets a thread's feed (its listeners stay subscribed and see an empty feed). */
export function dropThreadFeed(threadId: string): void {
  dispatchFeedAction({ type: 'dropFeed', threadId });
}

/** Replaces the feed with loaded items and clears the active run. */
export function resetThreadFeed(threadId: string, items: unknown): void {
  dispatchFeedAction({ type: 'resetFeed', threadId, items });
}

/**
 * Loads a thread's items. Without a running turn (no active run and not
 * generating in this window) they replace the feed; otherwise they are merged:
 * the live stream keeps its own tool cards of the running turn, stored items
 * stay as they are, and stored items the load lacks follow in their order.
 */
export function hydrateThreadFeed(threadId: string, items: unknown): void {
  dispatchFeedAction({ type: 'hydrateFeed', threadId, items });
}

// Turn end.

/** Finishes every running tool of a turn (turn end, stop, failure); status "error" by default. */
export function settleTurnTools(threadId: string, turnId: string, options: SettleOptions = {}): void {
  dispatchFeedAction({ type: 'settleTurnTools', threadId, turnId, options });
}

/** Removes the turn's items on the "ephemeral_live" lane (only the reasoning ones with `reasoningOnly`). */
export function removeLiveLaneItems(threadId: string, turnId: string, options: { reasoningOnly?: boolean } = {}): void {
  dispatchFeedAction({ type: 'removeLiveLaneItems', threadId, turnId, reasoningOnly: options.reasoningOnly === true });
}

export const removeLiveReasoningItems = (threadId: string, turnId: string) => removeLiveLaneItems(threadId, turnId, { reasoningOnly: true });

/** Usage and model-call traces onto the turn's last durable text item with content, else the turn's last item. */
export function attachTurnUsage(threadId: string, turnId: string, usage: unknown, traces?: unknown): void {
  dispatchFeedAction({ type: 'attachTurnUsage', threadId, turnId, usage, traces });
}

/** Raw `tool_result` events of file-mutation tools finish the turn's running mutation items with the same call key. */
export function finishTurnToolResults(threadId: string, turnId: string, rawEvents: unknown): void {
  dispatchFeedAction({ type: 'finishTurnToolResults', threadId, turnId, rawEvents });
}

// The current-thread feed.

export const currentFeedThreadId = () => state.currentThreadId;
export const currentRunTurn = () => state.currentRunTurnId;

/** The current-thread feed's items: the current thread's own feed when there is one, else the items without a thread. */
export function currentThreadFeedItems(): readonly FeedItem[] {
  const own = state.currentThreadId ? state.feeds.get(state.currentThreadId) : undefined;
  return allOf(own ?? state.current);
}

/** Makes a thread current; with items they become its loaded feed. */
export function replaceCurrentThreadFeed(threadId: string, items: unknown): void {
  dispatchFeedAction({ type: 'replaceCurrentFeed', threadId, items });
}

export function setCurrentThread(threadId: string): void {
  dispatchFeedAction({ type: 'setCurrentThread', threadId });
}

export function setCurrentRunTurn(turnId: string): void {
  dispatchFeedAction({ type: 'setCurrentRunTurn', turnId });
}

export function clearCurrentThreadFeed(): void {
  dispatchFeedAction({ type: 'clearCurrentFeed' });
}

export function subscribeCurrentThreadFeed(listener: Listener): () => void {
  const entry: Listener = () => listener();
  const current = state.current;
  current.listeners.all.add(entry);
  const ownThread = state.currentThreadId;
  const stopThread = ownThread ? subscribeThreadFeed(ownThread, entry) : () => {};
  return () => {
    current.listeners.all.delete(entry);
    stopThread();
  };
}

/** Upserts into the feed that owns the item or its turn, else into the current-thread feed. */
export function upsertCurrentFeedItem(item: FeedItem): void {
  dispatchFeedAction({ type: 'upsertCurrentItem', item });
}

/** Adds or updates an architecture-owned system card. */
export function upsertArchitectureCard(card: ArchitectureCard): void {
  dispatchFeedAction({ type: 'upsertArchitectureCard', card });
}

export const findCurrentFeedItem = (id: string) => state.current.byId.get(id);

export function resetThreadFeedsForTests(): void {
  state = newFeedStoreState();
}

// Kept from the first form of this store: the transcript's sealed test.
/** A sealed item: neither pending nor streaming, and not a running tool. */
export function isSealedItem(item: FeedItem): boolean {
  const meta = metaOf(item);
  if (isToolItem(item)) return item.status !== 'running';
  return meta.pending !== true && meta.streaming !== true;
}

export function hasSealedItems(threadId: string): boolean {
  return threadFeedItems(threadId).some(isSealedItem);
}

export { joinTraces };

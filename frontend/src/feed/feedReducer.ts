// Every change of the thread feed store, as a typed action, and the reducer
// that applies one to the store's state value. The state is changed in place
// (its feeds' maps and part lists are patched from where a change stands, so
// a turn's record costs no more in a long chat than in a short one) and the
// same value is returned.
import { classifyItem, isObject, isToolItem, itemSignature, metaOf, text, withoutClassification, type FeedItem } from './feedItem';
import { readUsage, sumUsage } from './itemMerge';
import { positionOf, rebuild, schedule, turnItems } from './feedLists';
import { clearItems, loadInto, normalizeFeedItems, removeFrom, setItem, store, withOwners } from './feedRows';
import { feedOf, type Feed, type FeedStoreState } from './feedState';
import { finishToolResults, settleTools } from './feedTurnEnd';

export interface SettleOptions {
  status?: string;
  error?: string;
  mutationsOnly?: boolean;
}

export interface ArchitectureCard {
  id: string;
  kind: string;
  threadId?: string;
  payload?: unknown;
  content?: string;
  metadata?: Record<string, unknown>;
  beforeId?: string;
  atEnd?: boolean;
}

export type FeedAction =
  /** Items upserted into a thread's feed (owned by the thread, and by the turn when one is given). */
  | { type: 'upsertItems'; threadId: string; items: readonly FeedItem[]; turnId?: string }
  /** An item upserted into the feed that owns it or its turn, else into the current-thread feed. */
  | { type: 'upsertCurrentItem'; item: FeedItem }
  | { type: 'setActiveRun'; threadId: string; turnId: string; model: string }
  /** Clears the active run; with a turn id only when it is that turn. */
  | { type: 'clearActiveRun'; threadId: string; turnId: string }
  /** The function's answer replaces the item (a merge would keep fields it dropped). */
  | { type: 'updateItem'; threadId: string; id: string; update: (item: FeedItem) => FeedItem | null | undefined }
  | { type: 'moveItemToEnd'; threadId: string; id: string }
  | { type: 'removeItems'; threadId: string; ids: readonly string[] }
  /** Forgets a thread's feed (its listeners stay subscribed and see an empty feed). */
  | { type: 'dropFeed'; threadId: string }
  /** Replaces the feed with loaded items and clears the active run. */
  | { type: 'resetFeed'; threadId: string; items: unknown }
  /** Loads a thread's items, merged with the live stream while a turn runs. */
  | { type: 'hydrateFeed'; threadId: string; items: unknown }
  | { type: 'settleTurnTools'; threadId: string; turnId: string; options: SettleOptions }
  | { type: 'removeLiveLaneItems'; threadId: string; turnId: string; reasoningOnly: boolean }
  | { type: 'attachTurnUsage'; threadId: string; turnId: string; usage: unknown; traces?: unknown }
  | { type: 'finishTurnToolResults'; threadId: string; turnId: string; rawEvents: unknown }
  /** Makes a thread current; with items they become its loaded feed. */
  | { type: 'replaceCurrentFeed'; threadId: string; items: unknown }
  | { type: 'setCurrentThread'; threadId: string }
  | { type: 'setCurrentRunTurn'; turnId: string }
  | { type: 'clearCurrentFeed' }
  | { type: 'upsertArchitectureCard'; card: ArchitectureCard };

export function feedReducer(state: FeedStoreState, action: FeedAction): FeedStoreState {
  switch (action.type) {
    case 'upsertItems':
      upsertItems(state, action.threadId, action.items, action.turnId);
      break;
    case 'upsertCurrentItem':
      upsertCurrentItem(state, action.item);
      break;
    case 'setActiveRun':
      setActiveRun(state, action.threadId, action.turnId, action.model);
      break;
    case 'clearActiveRun':
      clearActiveRun(state, action.threadId, action.turnId);
      break;
    case 'updateItem':
      updateItem(state, action.threadId, action.id, action.update);
      break;
    case 'moveItemToEnd':
      moveItemToEnd(state, action.threadId, action.id);
      break;
    case 'removeItems':
      removeItems(state, action.threadId, action.ids);
      break;
    case 'dropFeed':
      dropFeed(state, action.threadId);
      break;
    case 'resetFeed':
      resetFeed(state, action.threadId, action.items);
      break;
    case 'hydrateFeed':
      hydrateFeed(state, action.threadId, action.items);
      break;
    case 'settleTurnTools': {
      const feed = state.feeds.get(action.threadId.trim());
      if (feed && settleTools(feed, action.turnId.trim(), action.options)) rebuild(feed);
      break;
    }
    case 'removeLiveLaneItems':
      removeLiveLaneItems(state, action.threadId, action.turnId, action.reasoningOnly);
      break;
    case 'attachTurnUsage':
      attachTurnUsage(state, action.threadId, action.turnId, action.usage, action.traces);
      break;
    case 'finishTurnToolResults': {
      const feed = state.feeds.get(action.threadId.trim());
      if (feed && finishToolResults(feed, action.turnId.trim(), action.rawEvents)) rebuild(feed);
      break;
    }
    case 'replaceCurrentFeed':
      replaceCurrentFeed(state, action.threadId, action.items);
      break;
    case 'setCurrentThread': {
      const id = action.threadId.trim();
      if (id === state.currentThreadId) break;
      state.currentThreadId = id;
      schedule(state.current, ['all']);
      break;
    }
    case 'setCurrentRunTurn':
      state.currentRunTurnId = action.turnId.trim();
      break;
    case 'clearCurrentFeed':
      state.currentThreadId = '';
      state.currentRunTurnId = '';
      loadInto(state.current, [], '', state.itemHook);
      rebuild(state.current);
      schedule(state.current, ['all']);
      break;
    case 'upsertArchitectureCard':
      upsertArchitectureCard(state, action.card);
      break;
  }
  return state;
}

// Per-thread changes.

function upsertItems(state: FeedStoreState, threadId: string, items: readonly FeedItem[], turnId?: string): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(state, id);
  let changed = false;
  for (const raw of items) {
    const item = withOwners(raw, id, turnId);
    if (item && store(feed, item, state.itemHook)) changed = true;
  }
  if (changed) rebuild(feed);
}

function setActiveRun(state: FeedStoreState, threadId: string, turnId: string, model: string): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(state, id);
  const turn = turnId.trim();
  const nextModel = model.trim();
  if (feed.runTurnId === turn && feed.runModel === nextModel) return;
  // Only the items of the run left and of the run taken can change their part.
  for (const affected of new Set([feed.runTurnId, turn])) {
    if (!affected) continue;
    for (const itemId of feed.byTurn.get(affected) ?? []) {
      const place = feed.places.get(itemId);
      if (place) feed.redoFrom = Math.min(feed.redoFrom, place.all);
    }
  }
  feed.runTurnId = turn;
  feed.runModel = nextModel;
  schedule(feed, ['run', 'all']);
  rebuild(feed);
}

function clearActiveRun(state: FeedStoreState, threadId: string, turnId: string): void {
  const feed = state.feeds.get(threadId.trim());
  if (!feed || !feed.runTurnId) return;
  if (turnId.trim() && feed.runTurnId !== turnId.trim()) return;
  setActiveRun(state, threadId, '', '');
}

function updateItem(state: FeedStoreState, threadId: string, id: string, update: (item: FeedItem) => FeedItem | null | undefined): void {
  const feed = state.feeds.get(threadId.trim());
  const stored = feed?.byId.get(id);
  if (!feed || !stored) return;
  const next = update(stored);
  if (!next || next === stored) return;
  const classified = Object.freeze(classifyItem(withoutClassification({ ...next, id }), stored)) as FeedItem;
  const signature = itemSignature(classified, { current: feed.current });
  if (feed.signatures.get(id) === signature && stored.content === classified.content) return;
  setItem(feed, id, classified);
  feed.changed.add(id);
  feed.signatures.set(id, signature);
  rebuild(feed);
}

function moveItemToEnd(state: FeedStoreState, threadId: string, id: string): void {
  const feed = state.feeds.get(threadId.trim());
  if (!feed || !feed.byId.has(id) || feed.order[feed.order.length - 1] === id) return;
  const at = positionOf(feed, id);
  if (at >= 0) feed.order.splice(at, 1);
  feed.order.push(id);
  feed.redoFrom = Math.min(feed.redoFrom, Math.max(0, at));
  rebuild(feed);
}

function removeItems(state: FeedStoreState, threadId: string, ids: readonly string[]): void {
  const feed = state.feeds.get(threadId.trim());
  if (!feed) return;
  let changed = false;
  for (const id of ids) if (removeFrom(feed, id)) changed = true;
  if (changed) rebuild(feed);
}

function dropFeed(state: FeedStoreState, threadId: string): void {
  const id = threadId.trim();
  const feed = state.feeds.get(id);
  if (!feed) return;
  const listening = Object.values(feed.listeners).some((set) => set.size > 0);
  if (!listening) {
    state.feeds.delete(id);
    return;
  }
  clearItems(feed);
  feed.seq.clear();
  feed.signatures.clear();
  feed.runTurnId = '';
  feed.runModel = '';
  schedule(feed, ['run']);
  rebuild(feed);
}

// Loads.

function resetFeed(state: FeedStoreState, threadId: string, items: unknown): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(state, id);
  loadInto(feed, normalizeFeedItems(items), id, state.itemHook);
  if (feed.runTurnId || feed.runModel) {
    feed.runTurnId = '';
    feed.runModel = '';
    feed.redoFrom = 0;
    schedule(feed, ['run', 'all']);
  }
  rebuild(feed);
}

/**
 * Without a running turn (no active run and not generating in this window)
 * the loaded items replace the feed; otherwise they are merged: the live
 * stream keeps its own tool cards of the running turn, stored items stay as
 * they are, and stored items the load lacks follow in their order.
 */
function hydrateFeed(state: FeedStoreState, threadId: string, items: unknown): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(state, id);
  const loaded = normalizeFeedItems(items);
  const generating = state.generatingTest(id);
  if (!feed.runTurnId && !generating) {
    loadInto(feed, loaded, id, state.itemHook);
    rebuild(feed);
    return;
  }
  mergeLoad(feed, loaded, id, generating);
  rebuild(feed);
}

function mergeLoad(feed: Feed, loaded: readonly FeedItem[], threadId: string, generating: boolean): void {
  const order: string[] = [];
  const taken = new Set<string>();
  for (const raw of loaded) {
    const ownTurn = feed.runTurnId && text(raw.turnId) === feed.runTurnId;
    const liveTool = isToolItem(raw) && (ownTurn || (generating && metaOf(raw).turnCompletedAt === undefined));
    if (liveTool) continue;
    if (!feed.byId.has(raw.id)) {
      const item = withOwners(raw, threadId);
      if (!item) continue;
      const classified = Object.freeze(classifyItem(item)) as FeedItem;
      setItem(feed, raw.id, classified);
      feed.signatures.set(raw.id, itemSignature(classified));
      feed.seq.set(raw.id, feed.nextSeq);
      feed.nextSeq += 1;
    }
    order.push(raw.id);
    taken.add(raw.id);
  }
  for (const entry of feed.order) if (!taken.has(entry) && feed.byId.has(entry)) order.push(entry);
  feed.order = order;
  feed.redoFrom = 0;
}

// A turn's end.

function removeLiveLaneItems(state: FeedStoreState, threadId: string, turnId: string, reasoningOnly: boolean): void {
  const feed = state.feeds.get(threadId.trim());
  if (!feed) return;
  const ids = turnItems(feed, turnId.trim())
    .filter((item) => {
      if (metaOf(item).feedLane !== 'ephemeral_live') return false;
      return !reasoningOnly || metaOf(item).liveKind === 'reasoning' || metaOf(item).reasoning === true;
    })
    .map((item) => item.id);
  removeItems(state, threadId, ids);
}

/** Usage and model-call traces onto the turn's last durable text item with content, else the turn's last item. */
function attachTurnUsage(state: FeedStoreState, threadId: string, turnId: string, usage: unknown, traces?: unknown): void {
  const feed = state.feeds.get(threadId.trim());
  if (!feed) return;
  const items = turnItems(feed, turnId.trim());
  const target =
    [...items].reverse().find((item) => item.type === 'text' && metaOf(item).feedLane !== 'ephemeral_live' && text(item.content)) ??
    items[items.length - 1];
  if (!target) return;
  const hasUsage = readUsage(usage) !== null;
  const traceList = Array.isArray(traces) ? traces : [];
  if (!hasUsage && traceList.length === 0) return;
  updateItem(state, threadId, target.id, (item) => {
    const meta = { ...metaOf(item) };
    if (hasUsage) meta.usage = sumUsage(meta.usage, usage);
    if (traceList.length > 0) meta.modelCallTraces = [...(Array.isArray(meta.modelCallTraces) ? meta.modelCallTraces : []), ...traceList];
    return { ...item, metadata: meta };
  });
}

// The current-thread feed.

function replaceCurrentFeed(state: FeedStoreState, threadId: string, items: unknown): void {
  state.currentThreadId = threadId.trim();
  if (state.currentThreadId) {
    hydrateFeed(state, state.currentThreadId, items);
    schedule(state.current, ['all']);
    return;
  }
  loadInto(state.current, normalizeFeedItems(items), '', state.itemHook);
  rebuild(state.current);
  schedule(state.current, ['all']);
}

/** The thread whose feed holds the item, or whose feed has the turn as its run or among its items ('' for none). */
export function threadOwningItem(state: FeedStoreState, id: string): string {
  for (const [threadId, feed] of state.feeds) if (feed.byId.has(id)) return threadId;
  return '';
}

export function threadOwningTurn(state: FeedStoreState, turnId: string): string {
  const turn = turnId.trim();
  if (!turn) return '';
  for (const [threadId, feed] of state.feeds) if (feed.runTurnId === turn) return threadId;
  for (const [threadId, feed] of state.feeds) if ((feed.byTurn.get(turn)?.size ?? 0) > 0) return threadId;
  return '';
}

function upsertCurrentItem(state: FeedStoreState, item: FeedItem): void {
  if (!isObject(item) || typeof item.id !== 'string' || !item.id) return;
  const owner = threadOwningItem(state, item.id) || threadOwningTurn(state, text(item.turnId)) || text(item.threadId);
  if (owner) {
    upsertItems(state, owner, [item]);
    return;
  }
  if (store(state.current, item, state.itemHook)) rebuild(state.current);
}

function upsertArchitectureCard(state: FeedStoreState, card: ArchitectureCard): void {
  const threadId = text(card.threadId);
  const feed = threadId ? feedOf(state, threadId) : state.current;
  const existing = feed.byId.get(card.id);
  const item: FeedItem = {
    id: card.id,
    type: 'system',
    role: 'system',
    content: card.content ?? existing?.content ?? '',
    payload: card.payload,
    visibility: 'user',
    presentation: 'card',
    metadata: { ...(card.metadata ?? {}), architectureOwned: true, specialtyKind: card.kind },
  };
  if (threadId) item.threadId = threadId;
  if (!existing) item.createdAt = new Date().toISOString();
  store(feed, item, state.itemHook);
  if (card.atEnd) {
    const own = positionOf(feed, card.id);
    if (own >= 0 && own < feed.order.length - 1) {
      feed.order.splice(own, 1);
      feed.order.push(card.id);
      feed.redoFrom = Math.min(feed.redoFrom, own);
    }
  } else if (card.beforeId && !threadId) {
    const at = feed.order.indexOf(card.beforeId);
    const own = feed.order.indexOf(card.id);
    if (at >= 0 && own > at) {
      feed.order.splice(own, 1);
      feed.order.splice(at, 0, card.id);
      feed.redoFrom = Math.min(feed.redoFrom, at);
    }
  }
  rebuild(feed);
}

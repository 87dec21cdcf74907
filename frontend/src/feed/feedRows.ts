// A feed's items: stored under their ids and in their turns' sets, merged
// with what arrives (a later turn's call taking an id an earlier turn used),
// streamed tool starts retired by their final record, removed, and a load
// put in place of the items with the window's own rows kept.
import {
  classifyItem,
  isObject,
  isToolItem,
  isWindowOnlyItem,
  itemSignature,
  metaOf,
  text,
  withoutClassification,
  type FeedItem,
} from './feedItem';
import { isFinalToolStatus, mergeItems } from './itemMerge';
import { positionOf, turnItems } from './feedLists';
import { isLetGo, type Feed, type FeedItemHook } from './feedState';
import { slimReadEvent } from './toolSlimming';

/** An item stored under its id, in its turn's set. */
export function setItem(feed: Feed, id: string, item: FeedItem): void {
  const previous = feed.byId.get(id);
  const before = previous ? text(previous.turnId) : '';
  const turn = text(item.turnId);
  if (previous && before !== turn) feed.byTurn.get(before)?.delete(id);
  if (!previous || before !== turn) {
    let ids = feed.byTurn.get(turn);
    if (!ids) feed.byTurn.set(turn, (ids = new Set()));
    ids.add(id);
  }
  feed.byId.set(id, item);
}

export function deleteItem(feed: Feed, id: string): void {
  const previous = feed.byId.get(id);
  if (!previous) return;
  const turn = text(previous.turnId);
  const ids = feed.byTurn.get(turn);
  ids?.delete(id);
  if (ids && ids.size === 0) feed.byTurn.delete(turn);
  feed.byId.delete(id);
}

export function clearItems(feed: Feed): void {
  feed.byId.clear();
  feed.byTurn.clear();
  feed.order = [];
  feed.redoFrom = 0;
  feed.earlier = null;
}

/**
 * The id a tool item of an earlier turn takes when a later turn brings a call of the same id
 * (providers number their calls per reply, so "call_0" comes back): the turn and the call.
 */
export const turnScopedId = (turnId: string, id: string) => `${turnId}:${id}`;

const otherTurnsTool = (stored: FeedItem | undefined, incoming: FeedItem) =>
  Boolean(stored && isToolItem(stored) && isToolItem(incoming) && text(stored.turnId) && text(incoming.turnId) && text(stored.turnId) !== text(incoming.turnId));

/** Moves the earlier turn's tool item out of the way of a later turn's call with the same id. */
function yieldIdToLaterTurn(feed: Feed, incoming: FeedItem): void {
  const stored = feed.byId.get(incoming.id);
  if (!stored || !otherTurnsTool(stored, incoming)) return;
  const moved = turnScopedId(text(stored.turnId), stored.id);
  if (feed.byId.has(moved)) return;
  const frozen = Object.freeze({ ...stored, id: moved }) as FeedItem;
  const at = positionOf(feed, stored.id);
  deleteItem(feed, stored.id);
  setItem(feed, moved, frozen);
  feed.signatures.set(moved, feed.signatures.get(stored.id) ?? '');
  feed.signatures.delete(stored.id);
  feed.seq.set(moved, feed.seq.get(stored.id) ?? 0);
  feed.seq.delete(stored.id);
  feed.places.delete(stored.id);
  if (at >= 0) {
    feed.order[at] = moved;
    feed.redoFrom = Math.min(feed.redoFrom, at);
  }
  feed.changed.add(moved);
}

/** Stores an arriving item (merged with the stored one); whether anything changed. The hook hears the current-thread feed's changes. */
export function store(feed: Feed, item: FeedItem, itemHook: FeedItemHook | null): boolean {
  if (isLetGo(feed, item)) return false;
  yieldIdToLaterTurn(feed, item);
  const previous = feed.byId.get(item.id);
  const incoming = classifyItem(item, previous);
  const signature = itemSignature(incoming, { current: feed.current });
  if (previous && feed.signatures.get(item.id) === signature && previous.content === incoming.content) return false;
  const merged = previous ? classifyItem(withGivenClassification(mergeItems(previous, item), item), previous) : incoming;
  const mergedSignature = itemSignature(merged, { current: feed.current });
  if (previous && feed.signatures.get(item.id) === mergedSignature && previous.content === merged.content) return false;
  const frozen = Object.freeze(merged) as FeedItem;
  setItem(feed, item.id, frozen);
  feed.changed.add(item.id);
  feed.signatures.set(item.id, mergedSignature);
  if (!previous) {
    feed.order.push(item.id);
    feed.seq.set(item.id, feed.nextSeq);
    feed.nextSeq += 1;
  }
  if (feed.current && itemHook) {
    try {
      itemHook({ item: frozen, sortOrder: feed.seq.get(item.id) ?? 0 });
    } catch {
      // The hook's failures stay with it.
    }
  }
  if (isToolItem(frozen) && isFinalToolStatus(frozen.status)) retireStreamedStarts(feed, frozen);
  return true;
}

const CLASSIFICATION_KEYS = ['entryKind', 'lifecycle', 'visibility', 'presentation'] as const;

/** A merged item whose classification comes from the update's own fields (computed afresh where it gives none). */
function withGivenClassification(merged: FeedItem, incoming: FeedItem): FeedItem {
  const out = { ...withoutClassification(merged) };
  for (const key of CLASSIFICATION_KEYS) if (incoming[key] !== undefined) (out as Record<string, unknown>)[key] = incoming[key];
  return out;
}

/** The key that joins a tool call's start and end records. */
export function toolCallKey(item: FeedItem): string {
  const meta = metaOf(item);
  return (
    text(meta.transportProviderToolCallId) || text(meta.providerToolCallId) || text(item.id).replace(/:p\d+$/, '')
  ).replace(/:p\d+$/, '');
}

export const isStreamedStart = (item: FeedItem) =>
  metaOf(item).streamedToolStart === true || text(item.id).startsWith('stream-tool-');

function retireStreamedStarts(feed: Feed, finished: FeedItem): void {
  const key = toolCallKey(finished);
  const index = metaOf(finished).streamIndex;
  for (const item of turnItems(feed, text(finished.turnId))) {
    if (item.id === finished.id) continue;
    if (!isToolItem(item) || item.status !== 'running' || !isStreamedStart(item)) continue;
    const sameIndex = index !== undefined && metaOf(item).streamIndex === index;
    if (toolCallKey(item) === key || sameIndex) removeFrom(feed, item.id);
  }
}

export function removeFrom(feed: Feed, id: string): boolean {
  if (!feed.byId.has(id)) return false;
  const at = positionOf(feed, id);
  deleteItem(feed, id);
  feed.signatures.delete(id);
  feed.seq.delete(id);
  feed.places.delete(id);
  feed.changed.delete(id);
  if (at >= 0) {
    feed.order.splice(at, 1);
    feed.redoFrom = Math.min(feed.redoFrom, at);
  }
  return true;
}

export function withOwners(item: FeedItem, threadId: string, turnId?: string): FeedItem | null {
  if (!isObject(item) || typeof item.id !== 'string' || !item.id) return null;
  const out: FeedItem = { ...item };
  if (threadId) out.threadId = threadId;
  if (text(turnId)) out.turnId = text(turnId);
  return out;
}

const timeOf = (item: FeedItem): number => {
  if (typeof item.createdAt === 'number') return item.createdAt;
  const parsed = typeof item.createdAt === 'string' ? Date.parse(item.createdAt) : NaN;
  return Number.isFinite(parsed) ? parsed : Number.POSITIVE_INFINITY;
};

/** For each id of the window's order, the first id after it that the load holds too. */
function nextLoadedOf(before: readonly string[], loaded: ReadonlySet<string>): Map<string, string> {
  const next = new Map<string, string>();
  let upcoming: string | undefined;
  for (let index = before.length - 1; index >= 0; index -= 1) {
    if (upcoming !== undefined) next.set(before[index], upcoming);
    if (loaded.has(before[index])) upcoming = before[index];
  }
  return next;
}

/**
 * Puts back the window's own rows that a load lacks, each before the loaded item that followed it in
 * the window (the order the window saw them in: the window's and the core's clocks stamp the two
 * kinds of item, so their times may cross), else before the first loaded item created after it.
 */
function keepWindowRows(feed: Feed, kept: readonly FeedItem[], before: readonly string[], itemHook: FeedItemHook | null): void {
  const next = nextLoadedOf(before, new Set(feed.order));
  for (const item of kept) {
    if (feed.byId.has(item.id)) continue;
    store(feed, item, itemHook);
    feed.order.pop();
    const follower = next.get(item.id);
    let at = follower !== undefined ? feed.order.indexOf(follower) : -1;
    if (at < 0) {
      const time = timeOf(item);
      at = feed.order.findIndex((id) => timeOf(feed.byId.get(id)!) > time);
    }
    if (at < 0) feed.order.push(item.id);
    else feed.order.splice(at, 0, item.id);
  }
}

export function loadInto(feed: Feed, items: readonly FeedItem[], threadId: string, itemHook: FeedItemHook | null): void {
  const before = feed.order;
  const kept = threadId ? before.map((id) => feed.byId.get(id)).filter((item): item is FeedItem => item !== undefined && isWindowOnlyItem(item)) : [];
  clearItems(feed);
  feed.seq.clear();
  feed.signatures.clear();
  feed.nextSeq = 0;
  for (const raw of items) {
    const item = withOwners(raw, threadId);
    if (item && !feed.byId.has(item.id)) store(feed, item, itemHook);
  }
  keepWindowRows(feed, kept.map(withoutClassification), before, itemHook);
}


/** Items with an id, the first of each id kept, in their order. */
export function normalizeFeedItems(items: unknown): FeedItem[] {
  if (!Array.isArray(items)) return [];
  const entries = items.filter((entry): entry is FeedItem => isObject(entry) && typeof entry.id === 'string' && entry.id !== '');
  // A tool call id that comes back in a later turn keeps its plain id there; earlier turns' take the turn's.
  const lastTurnOfTool = new Map<string, string>();
  for (const entry of entries) if (isToolItem(entry) && text(entry.turnId)) lastTurnOfTool.set(entry.id, text(entry.turnId));
  const seen = new Set<string>();
  const out: FeedItem[] = [];
  for (const entry of entries) {
    const turn = text(entry.turnId);
    const last = isToolItem(entry) ? lastTurnOfTool.get(entry.id) : undefined;
    const own = last && turn && turn !== last ? { ...entry, id: turnScopedId(turn, entry.id) } : entry;
    // A loaded read keeps what its card shows, as a streamed one does.
    const item = isToolItem(own) ? slimReadEvent(own) : own;
    if (seen.has(item.id)) continue;
    seen.add(item.id);
    out.push(item);
  }
  return out;
}

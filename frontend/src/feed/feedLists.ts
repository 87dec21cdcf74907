// A feed's lists: every item in order (made when read after a change), and
// the sealed and live parts, brought up to date in place from the first
// place a change touched, with one notification per task for the lists that
// changed.
import { isRoduzazedSessionCard, isSystemItem, isUserItem, metaOf, text, type FeedItem } from './feedItem';
import type { Feed, FeedListenerKind, Listener } from './feedState';
import { countHealthTick } from '../core/sessionHealth';

/** An item of the active run that the live tail draws. */
export function isLiveItem(item: FeedItem, runTurnId: string): boolean {
  if (!runTurnId || text(item.turnId) !== runTurnId) return false;
  if (isUserItem(item) || isSystemItem(item) || isRoduzazedSessionCard(item)) return false;
  return metaOf(item).turnCompletedAt === undefined || metaOf(item).turnCompletedAt === null;
}

export function schedule(feed: Feed, kinds: FeedListenerKind[]): void {
  for (const kind of kinds) feed.dirty.add(kind);
  if (feed.scheduled || feed.dirty.size === 0) return;
  feed.scheduled = true;
  queueMicrotask(() => {
    feed.scheduled = false;
    const kinds = Array.from(feed.dirty);
    feed.dirty.clear();
    countHealthTick('feedNotify');
    const called = new Set<Listener>();
    for (const kind of kinds) {
      for (const listener of Array.from(feed.listeners[kind])) {
        if (called.has(listener)) continue;
        called.add(listener);
        try {
          listener();
        } catch (error) {
          console.warn('[thread-feed] listener failed:', error);
        }
      }
    }
  });
}

/** Every item in order, made once after a change and kept until the next (the same list when it holds the same items). */
export function allOf(feed: Feed): readonly FeedItem[] {
  if (feed.all) return feed.all;
  const all: FeedItem[] = [];
  for (const id of feed.order) {
    const item = feed.byId.get(id);
    if (item) all.push(item);
  }
  const before = feed.allBefore;
  const same = before.length === all.length && before.every((item, index) => item === all[index]);
  feed.all = same ? before : Object.freeze(all);
  feed.allBefore = feed.all;
  return feed.all;
}

/**
 * For a list the store made, the list it replaced and how many first items the two share at least, so that a
 * reader who holds the earlier list (the transcript's grouping) need not compare them from the start. Only the
 * newest list of a part keeps its entry, so no chain of earlier lists is kept alive.
 */
const sharedStarts = new WeakMap<readonly FeedItem[], { from: readonly FeedItem[]; same: number }>();

/** How many first items `next` shares with `previous` at least, when the store knows it (0 when it does not). */
export function knownSharedStart(previous: readonly FeedItem[], next: readonly FeedItem[]): number {
  const known = sharedStarts.get(next);
  return known && known.from === previous ? known.same : 0;
}

/**
 * A part's list: its rows' first `before` items, patched where items were replaced, then the tail; the
 * earlier list when nothing differs. The rows are changed in place and the new list is a frozen copy.
 */
function partList(previous: readonly FeedItem[], rows: FeedItem[], before: number, patches: Map<number, FeedItem>, tail: readonly FeedItem[]): readonly FeedItem[] {
  let same = rows.length === before + tail.length;
  let shared = Math.min(before, rows.length);
  for (const [index, item] of patches) {
    if (rows[index] === item) continue;
    same = false;
    shared = Math.min(shared, index);
  }
  if (same) for (let index = 0; index < tail.length; index += 1) if (rows[before + index] !== tail[index]) same = false;
  if (same) return previous;
  rows.length = before;
  for (const [index, item] of patches) rows[index] = item;
  for (const item of tail) rows.push(item);
  const next = Object.freeze(rows.slice());
  sharedStarts.delete(previous);
  sharedStarts.set(next, { from: previous, same: shared });
  return next;
}

/**
 * The lists brought up to date: items before the first place that must be placed again keep their places
 * (those replaced in their part are patched in), and the order from there on is placed afresh. A streamed
 * event of the running turn therefore touches the live tail, not the whole feed.
 */
export function rebuild(feed: Feed): void {
  let from = Math.min(feed.redoFrom, feed.placed, feed.order.length);
  // A replaced item that changed its part is placed again from where it stands.
  for (const id of feed.changed) {
    const place = feed.places.get(id);
    const item = feed.byId.get(id);
    if (!place || !item || place.all >= from) continue;
    if (isLiveItem(item, feed.runTurnId) !== place.live) from = place.all;
  }
  let sealedBefore = 0;
  let liveBefore = 0;
  if (from > 0) {
    const last = feed.places.get(feed.order[from - 1]);
    if (last && last.all === from - 1) {
      sealedBefore = last.sealedBefore + (last.live ? 0 : 1);
      liveBefore = last.liveBefore + (last.live ? 1 : 0);
    } else from = 0;
  }
  if (from === 0) feed.places.clear();
  const sealedPatches = new Map<number, FeedItem>();
  const livePatches = new Map<number, FeedItem>();
  for (const id of feed.changed) {
    const place = feed.places.get(id);
    const item = feed.byId.get(id);
    if (!place || !item || place.all >= from) continue;
    if (place.live) livePatches.set(place.liveBefore, item);
    else sealedPatches.set(place.sealedBefore, item);
  }
  const sealedTail: FeedItem[] = [];
  const liveTail: FeedItem[] = [];
  let moved = false;
  for (let index = from; index < feed.order.length; index += 1) {
    const id = feed.order[index];
    const item = feed.byId.get(id);
    if (!item) {
      feed.places.delete(id);
      continue;
    }
    const isLive = isLiveItem(item, feed.runTurnId);
    const earlier = feed.places.get(id);
    if (!earlier || earlier.all !== index || earlier.live !== isLive) moved = true;
    feed.places.set(id, { all: index, live: isLive, sealedBefore: sealedBefore + sealedTail.length, liveBefore: liveBefore + liveTail.length });
    (isLive ? liveTail : sealedTail).push(item);
  }
  feed.changed.clear();
  feed.redoFrom = Number.POSITIVE_INFINITY;
  feed.placed = feed.order.length;
  const nextSealed = partList(feed.sealed, feed.rows.sealed, sealedBefore, sealedPatches, sealedTail);
  const nextLive = partList(feed.live, feed.rows.live, liveBefore, livePatches, liveTail);
  const allChanged = nextSealed !== feed.sealed || nextLive !== feed.live || moved;
  const kinds: FeedListenerKind[] = [];
  if (nextSealed !== feed.sealed) kinds.push('all', 'sealed');
  else if (allChanged && feed.current) kinds.push('all');
  if (nextLive !== feed.live) kinds.push('live');
  if (allChanged) feed.all = null;
  feed.sealed = nextSealed;
  feed.live = nextLive;
  schedule(feed, kinds);
}

/** Where an id stands in the order: its place when that still holds, else found (places only move left between rebuilds, but for wholesale changes). */
export function positionOf(feed: Feed, id: string): number {
  const place = feed.places.get(id);
  if (place) {
    if (feed.order[place.all] === id) return place.all;
    const left = feed.order.lastIndexOf(id, place.all);
    if (left >= 0) return left;
  }
  return feed.order.indexOf(id);
}

/** A turn's items in the order of the feed (items not placed yet last, in their arrival). */
export function turnItems(feed: Feed, turnId: string): FeedItem[] {
  const ids = feed.byTurn.get(turnId);
  if (!ids) return [];
  const rank = (id: string) => feed.places.get(id)?.all ?? feed.placed + (feed.seq.get(id) ?? 0);
  return Array.from(ids)
    .sort((a, b) => rank(a) - rank(b))
    .map((id) => feed.byId.get(id))
    .filter((item): item is FeedItem => item !== undefined);
}

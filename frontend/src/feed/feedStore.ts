// The page-wide thread feed store: one feed per thread (created on first
// use), plus the current-thread feed for items that arrive without a thread
// id. Each feed keeps its items by id in arrival order, splits them into the
// sealed part and the live part of its active run, and tells its listeners
// once per task, only when a list they read changed.
import {
  classifyItem,
  isObject,
  isRoduzazedSessionCard,
  isSystemItem,
  isToolItem,
  isUserItem,
  isWindowOnlyItem,
  itemSignature,
  metaOf,
  text,
  withoutClassification,
  type FeedItem,
} from './feedItem';
import { isFinalToolStatus, mergeItems, readUsage, sumUsage, joinTraces } from './itemMerge';
import { flightRecord, readFlight } from './mutationFlight';
import { isFileMutationTool } from './toolNames';
import { slimReadEvent } from './toolSlimming';
import { countHealthTick } from '../core/sessionHealth';

export type { FeedItem } from './feedItem';

type Listener = () => void;
export type FeedListenerKind = 'all' | 'sealed' | 'live' | 'run';

interface Feed {
  byId: Map<string, FeedItem>;
  order: string[];
  seq: Map<string, number>;
  signatures: Map<string, string>;
  nextSeq: number;
  runTurnId: string;
  runModel: string;
  /** Every item in order, made when it is read after a change (null until then). */
  all: readonly FeedItem[] | null;
  /** The last list of every item handed out, kept while it still holds the same items. */
  allBefore: readonly FeedItem[];
  sealed: readonly FeedItem[];
  live: readonly FeedItem[];
  /**
   * The two parts' items as plain arrays the store changes in place; the lists handed out are frozen copies
   * of them (engines copy and filter a frozen array by their slow path, many times slower).
   */
  rows: { sealed: FeedItem[]; live: FeedItem[] };
  listeners: Record<FeedListenerKind, Set<Listener>>;
  /** Ids whose item was replaced since the lists were last made. */
  changed: Set<string>;
  /**
   * The first place in the order whose items are placed in the lists again at the next rebuild (an item
   * removed or moved there, the run changed for items there; 0: every item); Infinity when only appended
   * or replaced items changed. What lies before it keeps its places, so a change near the end of a long
   * feed costs no more than one near the end of a short one.
   */
  redoFrom: number;
  /** How many entries of the order the last rebuild placed. */
  placed: number;
  /** Where each item stands: its index in the order, its part, and how many items of each part come before it. */
  places: Map<string, Place>;
  /** The ids of each turn's items. */
  byTurn: Map<string, Set<string>>;
  dirty: Set<FeedListenerKind>;
  scheduled: boolean;
  current: boolean;
  /** The turns the feed let go of from its start (the core's store keeps them), null while it holds them all. */
  earlier: Earlier | null;
}

/** What a feed let go of from its start: the turns (and the ids of items without a turn), and the blocks they drew. */
interface Earlier {
  turns: Set<string>;
  ids: Set<string>;
  blocks: number;
}

interface Place {
  all: number;
  live: boolean;
  sealedBefore: number;
  liveBefore: number;
}

const EMPTY: readonly FeedItem[] = Object.freeze([]);

function newFeed(current = false): Feed {
  return {
    byId: new Map(),
    order: [],
    seq: new Map(),
    signatures: new Map(),
    nextSeq: 0,
    runTurnId: '',
    runModel: '',
    all: EMPTY,
    allBefore: EMPTY,
    sealed: EMPTY,
    live: EMPTY,
    rows: { sealed: [], live: [] },
    listeners: { all: new Set(), sealed: new Set(), live: new Set(), run: new Set() },
    changed: new Set(),
    redoFrom: 0,
    placed: 0,
    places: new Map(),
    byTurn: new Map(),
    dirty: new Set(),
    scheduled: false,
    current,
    earlier: null,
  };
}

const feeds = new Map<string, Feed>();
let current = newFeed(true);
let currentThreadId = '';
let currentRunTurnId = '';
let itemHook: ((change: { item: FeedItem; sortOrder: number }) => void) | null = null;
let generatingTest: (threadId: string) => boolean = () => false;

/** How the store learns whether a thread generates in this window (the lanes' generating set). */
export function setGeneratingTest(test: ((threadId: string) => boolean) | null): void {
  generatingTest = test ?? (() => false);
}

/** A page-wide hook called with every changed item of the current-thread feed. */
export function setCurrentFeedItemHook(hook: typeof itemHook): void {
  itemHook = hook;
}

function feedOf(threadId: string): Feed {
  let feed = feeds.get(threadId);
  if (!feed) {
    feed = newFeed();
    feeds.set(threadId, feed);
  }
  return feed;
}

// Snapshots and notifications.

/** An item of the active run that the live tail draws. */
export function isLiveItem(item: FeedItem, runTurnId: string): boolean {
  if (!runTurnId || text(item.turnId) !== runTurnId) return false;
  if (isUserItem(item) || isSystemItem(item) || isRoduzazedSessionCard(item)) return false;
  return metaOf(item).turnCompletedAt === undefined || metaOf(item).turnCompletedAt === null;
}

function schedule(feed: Feed, kinds: FeedListenerKind[]): void {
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
function allOf(feed: Feed): readonly FeedItem[] {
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
function rebuild(feed: Feed): void {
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
function positionOf(feed: Feed, id: string): number {
  const place = feed.places.get(id);
  if (place) {
    if (feed.order[place.all] === id) return place.all;
    const left = feed.order.lastIndexOf(id, place.all);
    if (left >= 0) return left;
  }
  return feed.order.indexOf(id);
}

/** An item stored under its id, in its turn's set. */
function setItem(feed: Feed, id: string, item: FeedItem): void {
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

function deleteItem(feed: Feed, id: string): void {
  const previous = feed.byId.get(id);
  if (!previous) return;
  const turn = text(previous.turnId);
  const ids = feed.byTurn.get(turn);
  ids?.delete(id);
  if (ids && ids.size === 0) feed.byTurn.delete(turn);
  feed.byId.delete(id);
}

function clearItems(feed: Feed): void {
  feed.byId.clear();
  feed.byTurn.clear();
  feed.order = [];
  feed.redoFrom = 0;
  feed.earlier = null;
}

/** An item of a turn the feed let go of: the core's store keeps it, and it comes back with its turn. */
function isLetGo(feed: Feed, item: FeedItem): boolean {
  if (!feed.earlier) return false;
  const turn = text(item.turnId);
  return turn ? feed.earlier.turns.has(turn) : feed.earlier.ids.has(item.id);
}

/** A turn's items in the order of the feed (items not placed yet last, in their arrival). */
function turnItems(feed: Feed, turnId: string): FeedItem[] {
  const ids = feed.byTurn.get(turnId);
  if (!ids) return [];
  const rank = (id: string) => feed.places.get(id)?.all ?? feed.placed + (feed.seq.get(id) ?? 0);
  return Array.from(ids)
    .sort((a, b) => rank(a) - rank(b))
    .map((id) => feed.byId.get(id))
    .filter((item): item is FeedItem => item !== undefined);
}

// Upserts.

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

function store(feed: Feed, item: FeedItem): boolean {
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

function removeFrom(feed: Feed, id: string): boolean {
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

function withOwners(item: FeedItem, threadId: string, turnId?: string): FeedItem | null {
  if (!isObject(item) || typeof item.id !== 'string' || !item.id) return null;
  const out: FeedItem = { ...item };
  if (threadId) out.threadId = threadId;
  if (text(turnId)) out.turnId = text(turnId);
  return out;
}

// Per-thread operations.

export function subscribeThreadFeed(threadId: string, listener: Listener, kind: FeedListenerKind = 'all'): () => void {
  const feed = feedOf(threadId.trim());
  const entry: Listener = () => listener();
  feed.listeners[kind].add(entry);
  return () => {
    feed.listeners[kind].delete(entry);
  };
}

export function threadFeedItems(threadId: string): readonly FeedItem[] {
  const feed = feeds.get(threadId.trim());
  return feed ? allOf(feed) : EMPTY;
}
/** One item of a thread's feed by its id. */
export const threadFeedItem = (threadId: string, id: string): FeedItem | undefined => feeds.get(threadId.trim())?.byId.get(id);
/** A turn's items of a thread's feed, in the feed's order. */
export function threadTurnItems(threadId: string, turnId: string): FeedItem[] {
  const feed = feeds.get(threadId.trim());
  return feed ? turnItems(feed, turnId.trim()) : [];
}
export const sealedThreadFeedItems = (threadId: string): readonly FeedItem[] => feeds.get(threadId.trim())?.sealed ?? EMPTY;
export const liveThreadFeedItems = (threadId: string): readonly FeedItem[] => feeds.get(threadId.trim())?.live ?? EMPTY;
/** How many listeners a thread's feed has, over all its lists. */
export function threadFeedListenerCount(threadId: string): number {
  const feed = feeds.get(threadId.trim());
  if (!feed) return 0;
  return Object.values(feed.listeners).reduce((sum, set) => sum + set.size, 0);
}

export const hasThreadFeed = (threadId: string) => (feeds.get(threadId.trim())?.order.length ?? 0) > 0;

export function findFeedItem(id: string): FeedItem | undefined {
  for (const feed of feeds.values()) {
    const item = feed.byId.get(id);
    if (item) return item;
  }
  return current.byId.get(id);
}

export function threadOwningItem(id: string): string {
  for (const [threadId, feed] of feeds) if (feed.byId.has(id)) return threadId;
  return '';
}

export function threadOwningTurn(turnId: string): string {
  const turn = turnId.trim();
  if (!turn) return '';
  for (const [threadId, feed] of feeds) if (feed.runTurnId === turn) return threadId;
  for (const [threadId, feed] of feeds) if ((feed.byTurn.get(turn)?.size ?? 0) > 0 || feed.earlier?.turns.has(turn)) return threadId;
  return '';
}

// Earlier turns let go of.

/**
 * Lets go of a feed's items before `firstKeptId` (whole turns the transcript does not draw; the core's store
 * keeps them, and `threadFeedLetGo` tells how many blocks they drew). Nothing is let go of while the feed has
 * an active run, nor items that are not settled or that only this window has (they would not come back).
 */
export function letGoOfEarlierItems(threadId: string, firstKeptId: string, blocks: number): boolean {
  const feed = feeds.get(threadId.trim());
  if (!feed || feed.runTurnId || blocks <= 0) return false;
  const cut = positionOf(feed, firstKeptId);
  if (cut <= 0) return false;
  const dropped = feed.order.slice(0, cut).map((id) => feed.byId.get(id));
  if (dropped.some((item) => !item || !isSealedItem(item) || isWindowOnlyItem(item) || isRoduzazedItem(item))) return false;
  const earlier = feed.earlier ?? { turns: new Set<string>(), ids: new Set<string>(), blocks: 0 };
  const keptTurns = new Set(feed.order.slice(cut).map((id) => text(feed.byId.get(id)?.turnId)));
  const letGo = dropped as FeedItem[];
  // A turn is let go of whole: one that goes on after the cut keeps all its items.
  if (letGo.some((item) => text(item.turnId) && keptTurns.has(text(item.turnId)))) return false;
  for (const item of letGo) {
    const turn = text(item.turnId);
    if (turn) earlier.turns.add(turn);
    else earlier.ids.add(item.id);
    deleteItem(feed, item.id);
    feed.signatures.delete(item.id);
    feed.seq.delete(item.id);
    feed.changed.delete(item.id);
  }
  earlier.blocks += blocks;
  feed.order = feed.order.slice(cut);
  feed.places.clear();
  feed.redoFrom = 0;
  feed.earlier = earlier;
  rebuild(feed);
  schedule(feed, ['sealed']);
  return true;
}

/** A Roduzazed run's item: its views read the run's items from the feed, so a chat with them keeps every turn. */
function isRoduzazedItem(item: FeedItem): boolean {
  const meta = metaOf(item);
  const kind = meta.specialtyKind;
  return isRoduzazedSessionCard(item) || meta.roduzazed === true || meta.actor === 'roduzazed' || meta.humanProxy === true || kind === 'prep_notice' || kind === 'prep_failure';
}

/** How many blocks the turns a feed let go of drew (0 while it holds every turn). */
export const threadFeedLetGo = (threadId: string): number => feeds.get(threadId.trim())?.earlier?.blocks ?? 0;

export function upsertThreadFeedItems(threadId: string, items: readonly FeedItem[], options: { turnId?: string } = {}): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(id);
  let changed = false;
  for (const raw of items) {
    const item = withOwners(raw, id, options.turnId);
    if (item && store(feed, item)) changed = true;
  }
  if (changed) rebuild(feed);
}

export function upsertThreadFeedItem(threadId: string, item: FeedItem, options: { turnId?: string } = {}): void {
  upsertThreadFeedItems(threadId, [item], options);
}

export function setThreadActiveRun(threadId: string, turnId: string, model = ''): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(id);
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

/** Clears the active run; with a turn id only when it is that turn. */
export function clearThreadActiveRun(threadId: string, turnId = ''): void {
  const feed = feeds.get(threadId.trim());
  if (!feed || !feed.runTurnId) return;
  if (turnId.trim() && feed.runTurnId !== turnId.trim()) return;
  setThreadActiveRun(threadId, '', '');
}

export function threadActiveRun(threadId: string): { turnId: string; model: string } {
  const feed = feeds.get(threadId.trim());
  return { turnId: feed?.runTurnId ?? '', model: feed?.runModel ?? '' };
}

export function updateThreadFeedItem(threadId: string, id: string, update: (item: FeedItem) => FeedItem | null | undefined): void {
  const feed = feeds.get(threadId.trim());
  const stored = feed?.byId.get(id);
  if (!feed || !stored) return;
  const next = update(stored);
  if (!next || next === stored) return;
  // The function's answer replaces the item (a merge would keep fields it dropped).
  const classified = Object.freeze(classifyItem(withoutClassification({ ...next, id }), stored)) as FeedItem;
  const signature = itemSignature(classified, { current: feed.current });
  if (feed.signatures.get(id) === signature && stored.content === classified.content) return;
  setItem(feed, id, classified);
  feed.changed.add(id);
  feed.signatures.set(id, signature);
  rebuild(feed);
}

export function moveThreadFeedItemToEnd(threadId: string, id: string): void {
  const feed = feeds.get(threadId.trim());
  if (!feed || !feed.byId.has(id) || feed.order[feed.order.length - 1] === id) return;
  const at = positionOf(feed, id);
  if (at >= 0) feed.order.splice(at, 1);
  feed.order.push(id);
  feed.redoFrom = Math.min(feed.redoFrom, Math.max(0, at));
  rebuild(feed);
}

export function removeThreadFeedItems(threadId: string, ids: readonly string[]): void {
  const feed = feeds.get(threadId.trim());
  if (!feed) return;
  let changed = false;
  for (const id of ids) if (removeFrom(feed, id)) changed = true;
  if (changed) rebuild(feed);
}

export const removeThreadFeedItem = (threadId: string, id: string) => removeThreadFeedItems(threadId, [id]);

/** Forgets a thread's feed (its listeners stay subscribed and see an empty feed). */
export function dropThreadFeed(threadId: string): void {
  const id = threadId.trim();
  const feed = feeds.get(id);
  if (!feed) return;
  const listening = Object.values(feed.listeners).some((set) => set.size > 0);
  if (!listening) {
    feeds.delete(id);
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

const timeOf = (item: FeedItem): number => {
  if (typeof item.createdAt === 'number') return item.createdAt;
  const parsed = typeof item.createdAt === 'string' ? Date.parse(item.createdAt) : NaN;
  return Number.isFinite(parsed) ? parsed : Number.POSITIVE_INFINITY;
};

/** Puts back the window's own rows that a load lacks, each before the first loaded item created after it. */
function keepWindowRows(feed: Feed, kept: readonly FeedItem[]): void {
  for (const item of kept) {
    if (feed.byId.has(item.id)) continue;
    store(feed, item);
    feed.order.pop();
    const at = timeOf(item);
    const before = feed.order.findIndex((id) => timeOf(feed.byId.get(id)!) > at);
    if (before < 0) feed.order.push(item.id);
    else feed.order.splice(before, 0, item.id);
  }
}

function loadInto(feed: Feed, items: readonly FeedItem[], threadId: string): void {
  const kept = threadId ? feed.order.map((id) => feed.byId.get(id)).filter((item): item is FeedItem => item !== undefined && isWindowOnlyItem(item)) : [];
  clearItems(feed);
  feed.seq.clear();
  feed.signatures.clear();
  feed.nextSeq = 0;
  for (const raw of items) {
    const item = withOwners(raw, threadId);
    if (item && !feed.byId.has(item.id)) store(feed, item);
  }
  keepWindowRows(feed, kept.map(withoutClassification));
}

/** Replaces the feed with loaded items and clears the active run. */
export function resetThreadFeed(threadId: string, items: unknown): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(id);
  loadInto(feed, normalizeFeedItems(items), id);
  if (feed.runTurnId || feed.runModel) {
    feed.runTurnId = '';
    feed.runModel = '';
    feed.redoFrom = 0;
    schedule(feed, ['run', 'all']);
  }
  rebuild(feed);
}

/**
 * Loads a thread's items. Without a running turn (no active run and not
 * generating in this window) they replace the feed; otherwise they are merged:
 * the live stream keeps its own tool cards of the running turn, stored items
 * stay as they are, and stored items the load lacks follow in their order.
 */
export function hydrateThreadFeed(threadId: string, items: unknown): void {
  const id = threadId.trim();
  if (!id) return;
  const feed = feedOf(id);
  const loaded = normalizeFeedItems(items);
  const generating = generatingTest(id);
  if (feed.earlier) schedule(feed, ['sealed']);
  if (!feed.runTurnId && !generating) {
    loadInto(feed, loaded, id);
    rebuild(feed);
    return;
  }
  const order: string[] = [];
  const taken = new Set<string>();
  for (const raw of loaded) {
    const ownTurn = feed.runTurnId && text(raw.turnId) === feed.runTurnId;
    const liveTool = isToolItem(raw) && (ownTurn || (generating && metaOf(raw).turnCompletedAt === undefined));
    if (liveTool) continue;
    if (!feed.byId.has(raw.id)) {
      const item = withOwners(raw, id);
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
  // A load is the whole thread: the turns let go of are back.
  feed.earlier = null;
  rebuild(feed);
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

// Turn end.

function appliedSomething(item: FeedItem): boolean {
  const observation = isObject(item.observation) ? item.observation : {};
  if (observation.rejected === true || observation.mutationFailure) return false;
  if (Array.isArray(observation.completed_changes) && observation.completed_changes.length > 0) return true;
  const flight = readFlight(observation.mutationFlight);
  if (flight) {
    if ((flight.completedCount ?? 0) > 0) return true;
    if (flight.files.some((file) => file.stage === 'applied')) return true;
  }
  return false;
}

const INTERNAL_CHECK_FLAGS = ['postEditVerify', 'syntheticPostEditCheck', 'automaticBuildCheck', 'syntheticAutomaticBuildCheck', 'automaticRenderCheck', 'syntheticAutomaticRenderCheck'];

function quietlyDone(item: FeedItem): boolean {
  const meta = metaOf(item);
  const observation = isObject(item.observation) ? item.observation : {};
  if (meta.internalOnly === true || observation.internalOnly === true || meta.architectureOwned === true) return true;
  return INTERNAL_CHECK_FLAGS.some((flag) => meta[flag] === true || observation[flag] === true);
}

function settleTools(feed: Feed, turnId: string, options: { status?: string; error?: string; mutationsOnly?: boolean }): boolean {
  const status = options.status ?? 'error';
  let changed = false;
  const candidates = turnId ? turnItems(feed, turnId) : feed.order.map((id) => feed.byId.get(id)!);
  const running = candidates.filter((item) => item && isToolItem(item) && item.status === 'running');
  for (const item of running) {
    const mutation = isFileMutationTool(item.name);
    if (options.mutationsOnly && !mutation) continue;
    const meta: Record<string, unknown> = { ...metaOf(item), pending: false, streaming: false };
    delete meta.mutationBatchPhase;
    delete meta.streamedToolStart;
    delete meta.streamedSemanticToolStart;
    let next: FeedItem;
    if (feed.current && quietlyDone(item)) {
      next = { ...item, status: 'done', error: undefined, metadata: meta };
    } else if (mutation) {
      if (!appliedSomething(item) && isStreamedStart(item)) {
        const key = toolCallKey(item);
        const sibling = feed.order.some((id) => {
          const other = feed.byId.get(id);
          return other && other.id !== item.id && isToolItem(other) && toolCallKey(other) === key && appliedSomething(other);
        });
        if (!sibling) {
          removeFrom(feed, item.id);
          changed = true;
          continue;
        }
      }
      const stopped = status === 'stopped';
      const finalStatus = stopped ? 'stopped' : 'done';
      const observation: Record<string, unknown> = isObject(item.observation) ? { ...item.observation } : {};
      const flight = readFlight(observation.mutationFlight);
      if (flight) {
        flight.status = finalStatus;
        if (stopped) for (const file of flight.files) if (file.stage !== 'applied') file.stage = 'error';
        observation.mutationFlight = flightRecord(flight);
      }
      next = {
        ...item,
        status: finalStatus,
        observation,
        metadata: meta,
        error: stopped ? text(options.error) || text(item.error) || 'Stopped by user.' : item.error,
      };
    } else {
      next = { ...item, status, error: options.error ?? item.error, metadata: meta };
    }
    const classified = Object.freeze(classifyItem(next, item)) as FeedItem;
    setItem(feed, item.id, classified);
    feed.changed.add(item.id);
    feed.signatures.set(item.id, itemSignature(classified, { current: feed.current }));
    changed = true;
  }
  return changed;
}

/** Finishes every running tool of a turn (turn end, stop, failure); status "error" by default. */
export function settleTurnTools(threadId: string, turnId: string, options: { status?: string; error?: string; mutationsOnly?: boolean } = {}): void {
  const feed = feeds.get(threadId.trim());
  if (feed && settleTools(feed, turnId.trim(), options)) rebuild(feed);
}

/** Removes the turn's items on the "ephemeral_live" lane (only the reasoning ones with `reasoningOnly`). */
export function removeLiveLaneItems(threadId: string, turnId: string, options: { reasoningOnly?: boolean } = {}): void {
  const feed = feeds.get(threadId.trim());
  if (!feed) return;
  const ids = turnItems(feed, turnId.trim())
    .filter((item) => {
      if (metaOf(item).feedLane !== 'ephemeral_live') return false;
      return !options.reasoningOnly || metaOf(item).liveKind === 'reasoning' || metaOf(item).reasoning === true;
    })
    .map((item) => item.id);
  removeThreadFeedItems(threadId, ids);
}

export const removeLiveReasoningItems = (threadId: string, turnId: string) => removeLiveLaneItems(threadId, turnId, { reasoningOnly: true });

/** Usage and model-call traces onto the turn's last durable text item with content, else the turn's last item. */
export function attachTurnUsage(threadId: string, turnId: string, usage: unknown, traces?: unknown): void {
  const feed = feeds.get(threadId.trim());
  if (!feed) return;
  const items = turnItems(feed, turnId.trim());
  const target =
    [...items].reverse().find((item) => item.type === 'text' && metaOf(item).feedLane !== 'ephemeral_live' && text(item.content)) ??
    items[items.length - 1];
  if (!target) return;
  const hasUsage = readUsage(usage) !== null;
  const traceList = Array.isArray(traces) ? traces : [];
  if (!hasUsage && traceList.length === 0) return;
  updateThreadFeedItem(threadId, target.id, (item) => {
    const meta = { ...metaOf(item) };
    if (hasUsage) meta.usage = sumUsage(meta.usage, usage);
    if (traceList.length > 0) meta.modelCallTraces = [...(Array.isArray(meta.modelCallTraces) ? meta.modelCallTraces : []), ...traceList];
    return { ...item, metadata: meta };
  });
}

/** Raw `tool_result` events of file-mutation tools finish the turn's running mutation items with the same call key. */
export function finishTurnToolResults(threadId: string, turnId: string, rawEvents: unknown): void {
  const feed = feeds.get(threadId.trim());
  if (!feed || !Array.isArray(rawEvents)) return;
  const finals = new Map<string, FeedItem>();
  for (const event of rawEvents) {
    if (!isObject(event) || (event.type !== 'tool_result' && event.kind !== 'tool_result')) continue;
    const item = event as FeedItem;
    if (!isFileMutationTool(item.name) || !isFinalToolStatus(item.status)) continue;
    finals.set(toolCallKey(item), item);
  }
  if (finals.size === 0) return;
  let changed = false;
  for (const item of turnItems(feed, turnId.trim())) {
    const id = item.id;
    if (!isToolItem(item) || item.status !== 'running') continue;
    if (!isFileMutationTool(item.name)) continue;
    const final = finals.get(toolCallKey(item));
    if (!final) continue;
    const next: FeedItem = {
      ...item,
      status: final.status,
      result: final.result,
      displayResult: final.displayResult,
      error: final.error,
      observation: isObject(final.observation) ? final.observation : item.observation,
      metadata: { ...metaOf(item), ...metaOf(final), pending: false, streaming: false },
    };
    const classified = Object.freeze(classifyItem(next, item)) as FeedItem;
    setItem(feed, id, classified);
    feed.changed.add(id);
    feed.signatures.set(id, itemSignature(classified, { current: feed.current }));
    changed = true;
  }
  if (changed) rebuild(feed);
}

// The current-thread feed.

export const currentFeedThreadId = () => currentThreadId;
export const currentRunTurn = () => currentRunTurnId;

/** The current-thread feed's items: the current thread's own feed when there is one, else the items without a thread. */
export function currentThreadFeedItems(): readonly FeedItem[] {
  if (currentThreadId && feeds.has(currentThreadId)) return allOf(feeds.get(currentThreadId)!);
  return allOf(current);
}

/** Makes a thread current; with items they become its loaded feed. */
export function replaceCurrentThreadFeed(threadId: string, items: unknown): void {
  currentThreadId = threadId.trim();
  if (currentThreadId) {
    hydrateThreadFeed(currentThreadId, items);
    schedule(current, ['all']);
    return;
  }
  loadInto(current, normalizeFeedItems(items), '');
  rebuild(current);
  schedule(current, ['all']);
}

export function setCurrentThread(threadId: string): void {
  const id = threadId.trim();
  if (id === currentThreadId) return;
  currentThreadId = id;
  schedule(current, ['all']);
}

export function setCurrentRunTurn(turnId: string): void {
  currentRunTurnId = turnId.trim();
}

export function clearCurrentThreadFeed(): void {
  currentThreadId = '';
  currentRunTurnId = '';
  loadInto(current, [], '');
  rebuild(current);
  schedule(current, ['all']);
}

export function subscribeCurrentThreadFeed(listener: Listener): () => void {
  const entry: Listener = () => listener();
  current.listeners.all.add(entry);
  const ownThread = currentThreadId;
  const stopThread = ownThread ? subscribeThreadFeed(ownThread, entry) : () => {};
  return () => {
    current.listeners.all.delete(entry);
    stopThread();
  };
}

/** Upserts into the feed that owns the item or its turn, else into the current-thread feed. */
export function upsertCurrentFeedItem(item: FeedItem): void {
  if (!isObject(item) || typeof item.id !== 'string' || !item.id) return;
  const owner = threadOwningItem(item.id) || threadOwningTurn(text(item.turnId)) || text(item.threadId);
  if (owner) {
    upsertThreadFeedItem(owner, item);
    return;
  }
  if (store(current, item)) rebuild(current);
}

/** Adds or updates an architecture-owned system card. */
export function upsertArchitectureCard(card: {
  id: string;
  kind: string;
  threadId?: string;
  payload?: unknown;
  content?: string;
  metadata?: Record<string, unknown>;
  beforeId?: string;
  atEnd?: boolean;
}): void {
  const threadId = text(card.threadId);
  const feed = threadId ? feedOf(threadId) : current;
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
  store(feed, item);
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

export const findCurrentFeedItem = (id: string) => current.byId.get(id);

export function resetThreadFeedsForTests(): void {
  feeds.clear();
  current = newFeed(true);
  currentThreadId = '';
  currentRunTurnId = '';
  itemHook = null;
  generatingTest = () => false;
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

// The thread feed store's one state value: a feed per thread (created on
// first use), the current-thread feed for items that arrive without a thread
// id, which thread and run are current, and the two hooks the page gives it.
// Each feed keeps its items by id in arrival order and the two lists of its
// parts (sealed, and the live part of its active run), which the store
// changes in place from where a change stands.
import type { FeedItem } from './feedItem';

export type Listener = () => void;
export type FeedListenerKind = 'all' | 'sealed' | 'live' | 'run';

export interface Feed {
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
}

export interface Place {
  all: number;
  live: boolean;
  sealedBefore: number;
  liveBefore: number;
}

/** Called with every changed item of the current-thread feed. */
export type FeedItemHook = (change: { item: FeedItem; sortOrder: number }) => void;

export interface FeedStoreState {
  feeds: Map<string, Feed>;
  current: Feed;
  currentThreadId: string;
  currentRunTurnId: string;
  itemHook: FeedItemHook | null;
  /** Whether a thread generates in this window (the lanes' generating set). */
  generatingTest: (threadId: string) => boolean;
}

export const EMPTY: readonly FeedItem[] = Object.freeze([]);

export function newFeed(current = false): Feed {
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
  };
}

export function newFeedStoreState(): FeedStoreState {
  return {
    feeds: new Map(),
    current: newFeed(true),
    currentThreadId: '',
    currentRunTurnId: '',
    itemHook: null,
    generatingTest: () => false,
  };
}

/** A thread's feed, made on first use. */
export function feedOf(state: FeedStoreState, threadId: string): Feed {
  let feed = state.feeds.get(threadId);
  if (!feed) {
    feed = newFeed();
    state.feeds.set(threadId, feed);
  }
  return feed;
}

// The queued follow-ups of each chat, in the order they were sent: a message
// sent while the chat's turn runs waits here, and the first of them is sent
// when the chat leaves the generating set (however the turn ended, a stop
// included), the next when the turn that one started ends, and so on; "Send
// now" sends one at once. Archiving and deleting the chat drop them; otherwise
// only the user's own "Remove queued message" discards one. Every change of a
// chat's queue is handed to the keeping hook (the desktop keeps it with the
// chat's thread, the browser edition in its folder), and a kept queue is taken
// back with `restoreQueuedSends`. Where several pages keep one queue, a
// message's send waits for the claim hook to take it off the kept queue, so
// that only one page sends it, and `replaceQueuedSends` shows a queue as
// another page left it.
//
// A message whose start is refused is not lost: it goes back to the head of its chat's queue (kept
// again) with the refusal's reason for the view, and waits there, holding the messages behind it, until
// the cause may be gone: the chat's next turn has run (it is seen generating and leaving again, or, run in
// another page, is seen over: `releaseRefusedQueuedSend`), the page's settings changed
// (`retryRefusedQueuedSends`), or the user sends it now. A start refused because
// the message was sent already (another start took it) brings nothing back: the chat holds it.
import { useSyncExternalStore } from 'react';

import { createHookSlot } from '../core/listeners';
import { getGeneratingChats, isChatGenerating, subscribeGeneratingChats } from '../lanes/generatingChats';

export interface QueuedSend {
  /** Unique on the page, in the order messages were queued. */
  readonly id: number;
  readonly threadId: string;
  readonly content: string;
  readonly images: readonly unknown[];
  readonly options: Readonly<Record<string, unknown>>;
  readonly preview: string;
  readonly queuedAt: number;
  /** Unique across pages and starts: the same message read back keeps it. */
  readonly key: string;
  /** Why its last start was refused; absent for a message that was never refused. */
  readonly refusal?: string;
  /**
   * Starts the message's turn, given its key: the desktop's start names it, and the core takes the message off
   * the chat's kept queue as its turn saves it. A promise it gives settles once the start was asked for.
   */
  readonly send: QueuedSendStart;
}

/**
 * Starts a queued message's turn; `queuedKey` is its key. A promise it gives rejects when the start is
 * refused: the message then goes back to its queue.
 */
export type QueuedSendStart = (queuedKey?: string) => unknown;

/** The core's refusal of a start whose message another start took: the chat holds it already. */
export const QUEUED_SEND_TAKEN = 'This queued message was sent already.';

/** A queued message as it is kept with its chat: everything but the send itself. */
export interface KeptQueuedSend {
  key: string;
  content: string;
  images: unknown[];
  options: Record<string, unknown>;
  queuedAt: number;
}

/**
 * Takes each change of a chat's queue (the whole queue, empty once it is sent or dropped); `sending` is the
 * key of the message that left it to be sent now: the keeper leaves that one to whatever takes it off the kept
 * queue (the claim hook where there is one, else the start of its turn).
 */
export type QueueKeeper = (threadId: string, queue: KeptQueuedSend[], sending?: string) => void;
/** Takes the message off the chat's kept queue before it is sent; false when another page took it (or it is gone). */
export type QueueClaim = (threadId: string, kept: KeptQueuedSend) => Promise<boolean>;
/** Whether the chat's next queued message may go out now that its turn is over (its provider is ready). */
export type QueueGate = (threadId: string) => boolean;

export const SEND_NOW_WINDOW_MS = 2000;

type Listener = () => void;

const entries = new Map<string, QueuedSend[]>();
const listeners = new Set<Listener>();
let watching: (() => void) | null = null;
let lastId = 0;
let clock: () => number = () => Date.now();
const keeper = createHookSlot<QueueKeeper>();
const gate = createHookSlot<QueueGate>();
const claim = createHookSlot<QueueClaim>();

function tell(): void {
  for (const listener of Array.from(listeners)) listener();
}

const keptForm = (entry: QueuedSend): KeptQueuedSend => ({
  key: entry.key,
  content: entry.content,
  images: [...entry.images],
  options: { ...entry.options },
  queuedAt: entry.queuedAt,
});

/** The page is told of the chat's changed queue, and the keeper gets the queue to keep. */
function changed(threadId: string, sending?: string): void {
  tell();
  const keep = keeper.get();
  if (!keep) return;
  try {
    keep(threadId, (entries.get(threadId) ?? []).map(keptForm), sending);
  } catch (error) {
    console.warn('[queued-sends] keeping the queue failed:', error);
  }
}

const newKey = () => `${clock().toString(36)}-${Math.random().toString(36).slice(2, 10)}-${++lastId}`;

/** The trimmed content, else the image count; at most 140 characters. */
export function queuedPreview(content: string, imageCount: number): string {
  const text = content.trim() || (imageCount > 0 ? `(${imageCount} image${imageCount === 1 ? '' : 's'})` : '');
  return text.length > 140 ? `${text.slice(0, 139)}…` : text;
}

// The chats whose queued message was just sent, until its turn is seen generating: another chat's
// change of the generating set meanwhile must not take the chat for idle and send the next one.
// A start that was asked for but never seen generating (it failed) lets the queue go on after a while.
const starting = new Map<string, number>();
const UNSEEN_START_MS = 5000;

/** After the send: the chat stays held (unless its turn was seen meanwhile) until seen, or a while after the start was asked for. */
function startSent(threadId: string, result: unknown, entry: QueuedSend): void {
  const settled = () => {
    if (starting.get(threadId) !== Number.POSITIVE_INFINITY) return;
    starting.set(threadId, clock() + UNSEEN_START_MS);
    setTimeout(() => sendDueQueuedSends(), UNSEEN_START_MS + 50);
  };
  if (result && typeof (result as Promise<unknown>).then === 'function') {
    (result as Promise<unknown>).then(settled, (error: unknown) => {
      if (starting.get(threadId) === Number.POSITIVE_INFINITY) starting.delete(threadId);
      refused(entry, error);
    });
  } else settled();
}

const reasonOf = (error: unknown): string => {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text.trim() || 'The message could not be sent.';
};

// The chats whose head message was refused, each with the key of that message, until its cause may be gone.
const held = new Map<string, string>();

/** A refused start: the message goes back to the head of its queue, with the reason, and holds the chat's queue. */
function refused(entry: QueuedSend, error: unknown): void {
  const refusal = reasonOf(error);
  console.warn(`[queued-sends] a queued message of ${entry.threadId} was refused:`, refusal);
  if (refusal === QUEUED_SEND_TAKEN) return;
  const queue = entries.get(entry.threadId) ?? [];
  // Another page's queue brought it back already: it only learns why.
  const back = makeEntry(entry.threadId, keptForm(entry), entry.send, refusal);
  const at = queue.findIndex((queued) => queued.key === entry.key);
  keep(entry.threadId, at >= 0 ? queue.map((queued, index) => (index === at ? back : queued)) : [back, ...queue]);
  held.set(entry.threadId, entry.key);
  changed(entry.threadId);
  watch();
}

/** Sends the first queued message of each chat whose turn is over and whose gate is open. */
function sendDue(generating: ReadonlySet<string>): void {
  const now = clock();
  for (const [threadId, until] of Array.from(starting)) if (generating.has(threadId) || now > until) starting.delete(threadId);
  // A turn of the chat runs: once it ends, its refused message is tried again.
  for (const threadId of Array.from(held.keys())) if (generating.has(threadId)) held.delete(threadId);
  const open = gate.get();
  for (const threadId of Array.from(entries.keys())) {
    if (generating.has(threadId) || starting.has(threadId)) continue;
    if (isHeld(threadId)) continue;
    if (open && !open(threadId)) continue;
    const entry = shift(threadId);
    if (!entry) continue;
    send(entry);
  }
}

/** Whether the chat's queue waits behind its refused head message. */
function isHeld(threadId: string): boolean {
  const key = held.get(threadId);
  if (key === undefined) return false;
  if (entries.get(threadId)?.[0]?.key === key) return true;
  held.delete(threadId);
  return false;
}

/** Sends an entry just taken off its queue, through the claim where one is installed. */
function send(entry: QueuedSend): void {
  const { threadId } = entry;
  changed(threadId, entry.key);
  starting.set(threadId, Number.POSITIVE_INFINITY);
  const take = claim.get();
  startSent(threadId, take ? claimed(threadId, entry, take) : entry.send(entry.key), entry);
}

/** Sends the entry once the claim took it; one another page took leaves the chat free for its next message at once. */
async function claimed(threadId: string, entry: QueuedSend, take: QueueClaim): Promise<unknown> {
  let ours = true;
  try {
    ours = await take(threadId, keptForm(entry));
  } catch (error) {
    // The kept queue could not be read: the message goes out rather than being lost.
    console.warn('[queued-sends] claiming a queued message failed; it is sent:', error);
  }
  if (ours) return entry.send(entry.key);
  if (starting.get(threadId) === Number.POSITIVE_INFINITY) starting.delete(threadId);
  sendDueQueuedSends();
  return undefined;
}

function watch(): void {
  if (watching) return;
  watching = subscribeGeneratingChats(sendDue);
}

/** Looks again at the chats that wait (their gate may have opened); call it once the generating chats are known. */
export function sendDueQueuedSends(): void {
  if (entries.size > 0) sendDue(getGeneratingChats());
}

/** Takes the chat's first queued message off its queue. */
function shift(threadId: string): QueuedSend | undefined {
  const [entry, ...rest] = entries.get(threadId) ?? [];
  keep(threadId, rest);
  return entry;
}

/** A chat's queue is replaced, never changed in place: the views compare it by identity. */
function keep(threadId: string, queue: QueuedSend[]): void {
  if (queue.length > 0) entries.set(threadId, queue);
  else entries.delete(threadId);
}

/** Queues behind the chat's other queued messages while it generates, else sends at once. */
export function queueSend(
  threadId: string,
  content: string,
  images: readonly unknown[],
  options: Record<string, unknown>,
  send: QueuedSendStart,
): QueuedSend | null {
  const id = threadId.trim();
  if (!id || !isChatGenerating(id)) {
    send();
    return null;
  }
  const entry = makeEntry(id, { key: newKey(), content, images: [...images], options, queuedAt: clock() }, send);
  entries.set(id, [...(entries.get(id) ?? []), entry]);
  changed(id);
  watch();
  return entry;
}

function makeEntry(threadId: string, kept: KeptQueuedSend, send: QueuedSendStart, refusal?: string): QueuedSend {
  return Object.freeze({
    ...(refusal ? { refusal } : {}),
    id: ++lastId,
    threadId,
    content: kept.content,
    images: Object.freeze([...kept.images]),
    options: Object.freeze({ ...kept.options }),
    preview: queuedPreview(kept.content, kept.images.length),
    queuedAt: kept.queuedAt,
    key: kept.key,
    send,
  });
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

/** A kept entry read back; null for anything that is not one. */
export function keptQueuedSendOf(value: unknown): KeptQueuedSend | null {
  if (!isObject(value) || typeof value.key !== 'string' || !value.key || typeof value.content !== 'string') return null;
  const images = Array.isArray(value.images) ? value.images : [];
  if (!value.content.trim() && images.length === 0) return null;
  return {
    key: value.key,
    content: value.content,
    images,
    options: isObject(value.options) ? value.options : {},
    queuedAt: typeof value.queuedAt === 'number' && Number.isFinite(value.queuedAt) ? value.queuedAt : 0,
  };
}

/**
 * Takes back a chat's kept queue (after a reload or a restart), behind what the page has queued for
 * it since; a message already in the queue is not taken twice. `sendOf` makes each one's send. The
 * messages go out as the others do: the first once the chat's turn is over.
 */
export function restoreQueuedSends(threadId: string, kept: readonly unknown[], sendOf: (threadId: string, kept: KeptQueuedSend) => QueuedSendStart): number {
  const id = threadId.trim();
  if (!id) return 0;
  const queue = entries.get(id) ?? [];
  const known = new Set(queue.map((entry) => entry.key));
  const back: QueuedSend[] = [];
  for (const value of kept) {
    const entry = keptQueuedSendOf(value);
    if (!entry || known.has(entry.key)) continue;
    known.add(entry.key);
    back.push(makeEntry(id, entry, sendOf(id, entry)));
  }
  if (back.length === 0) return 0;
  entries.set(id, [...back, ...queue]);
  changed(id);
  watch();
  return back.length;
}

/**
 * Puts a message kept for the chat elsewhere (the core keeps one the phone sent) at the end of its queue, unless the
 * queue already holds its key (the page took it back from the chat's kept queue); it goes out as the others do.
 */
export function takeKeptQueuedSend(threadId: string, value: unknown, sendOf: (threadId: string, kept: KeptQueuedSend) => QueuedSendStart): boolean {
  const id = threadId.trim();
  const entry = keptQueuedSendOf(value);
  if (!id || !entry) return false;
  const queue = entries.get(id) ?? [];
  if (queue.some((queued) => queued.key === entry.key)) return false;
  entries.set(id, [...queue, makeEntry(id, entry, sendOf(id, entry))]);
  changed(id);
  watch();
  sendDueQueuedSends();
  return true;
}

/**
 * Shows the chat's queue as another page left it (`kept`, in order): its entries this page has keep their place and
 * send, the others are made with `sendOf`; nothing is handed to the keeper. An empty `kept` forgets the chat's queue.
 */
export function replaceQueuedSends(threadId: string, kept: readonly unknown[], sendOf: (threadId: string, kept: KeptQueuedSend) => QueuedSendStart): void {
  const id = threadId.trim();
  if (!id) return;
  const before = entries.get(id) ?? [];
  const mine = new Map(before.map((entry) => [entry.key, entry]));
  const next: QueuedSend[] = [];
  const seen = new Set<string>();
  for (const value of kept) {
    const entry = keptQueuedSendOf(value);
    if (!entry || seen.has(entry.key)) continue;
    seen.add(entry.key);
    next.push(mine.get(entry.key) ?? makeEntry(id, entry, sendOf(id, entry)));
  }
  if (next.length === before.length && next.every((entry, index) => entry === before[index])) return;
  keep(id, next);
  tell();
  if (next.length > 0) watch();
}

/** Installs the hook that keeps each chat's queue; gives its remover. */
export const setQueueKeeper = (hook: QueueKeeper | null) => keeper.set(hook);
/** Installs the gate a chat's next message waits for once its turn is over; gives its remover. */
export const setQueueGate = (hook: QueueGate | null) => gate.set(hook);
/** Installs the hook that claims a message off its kept queue before it is sent; gives its remover. */
export const setQueueClaim = (hook: QueueClaim | null) => claim.set(hook);

/** Drops every queued message of the chat (archived, deleted). */
export function dropQueuedSend(threadId: string): void {
  const id = threadId.trim();
  if (entries.delete(id)) changed(id);
}

/** Drops one queued message of the chat; the others keep their order. */
export function removeQueuedSend(entry: QueuedSend): void {
  const queue = entries.get(entry.threadId) ?? [];
  if (!queue.includes(entry)) return;
  keep(entry.threadId, queue.filter((queued) => queued !== entry));
  changed(entry.threadId);
}

/**
 * Sends this queued message now, off its chat's queue; the others keep their places. It leaves the kept queue as
 * a message whose turn came does: through the claim where one is installed.
 */
export function sendQueuedNow(entry: QueuedSend): void {
  const queue = entries.get(entry.threadId) ?? [];
  if (!queue.includes(entry)) return;
  keep(entry.threadId, queue.filter((queued) => queued !== entry));
  if (held.get(entry.threadId) === entry.key) held.delete(entry.threadId);
  changed(entry.threadId, entry.key);
  const take = claim.get();
  const result = take ? claimed(entry.threadId, entry, take) : entry.send(entry.key);
  if (result && typeof (result as Promise<unknown>).then === 'function') {
    (result as Promise<unknown>).then(undefined, (error: unknown) => refused(entry, error));
  }
}

/**
 * The chat's refused message may go now: the turn that kept it from starting has run (in another page, where this
 * page does not see it generating). Nothing when the chat's queue waits behind no refusal.
 */
export function releaseRefusedQueuedSend(threadId: string): void {
  if (held.delete(threadId.trim())) sendDueQueuedSends();
}

/** The chats' refused messages may go now (the settings they wanted may have come): tried again once each. */
export function retryRefusedQueuedSends(): void {
  if (held.size === 0) return sendDueQueuedSends();
  held.clear();
  sendDueQueuedSends();
}

const NO_SENDS: readonly QueuedSend[] = Object.freeze([]);

/** The chat's queued messages, first to go first; the same array until the queue changes. */
export const queuedSendsFor = (threadId: string): readonly QueuedSend[] => entries.get(threadId.trim()) ?? NO_SENDS;

/** The chat's latest queued message (the one whose send-now window the composer offers). */
export const queuedSendFor = (threadId: string): QueuedSend | null => queuedSendsFor(threadId).at(-1) ?? null;

/** The `options.from` of a message queued from elsewhere (the phone): no Enter in this window typed it. */
export const QUEUED_FROM_ELSEWHERE = 'elsewhere';

/** The chat's entry inside its send-now window (only a message typed here opens one). */
export function withinSendNowWindow(entry: QueuedSend | null, now = clock()): boolean {
  return Boolean(entry) && entry!.options.from !== QUEUED_FROM_ELSEWHERE && now - entry!.queuedAt < SEND_NOW_WINDOW_MS;
}

export function subscribeQueuedSends(listener: Listener): () => void {
  const entry: Listener = () => listener();
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

export function useQueuedSend(threadId: string): QueuedSend | null {
  return useSyncExternalStore(subscribeQueuedSends, () => queuedSendFor(threadId), () => queuedSendFor(threadId));
}

export function useQueuedSends(threadId: string): readonly QueuedSend[] {
  return useSyncExternalStore(subscribeQueuedSends, () => queuedSendsFor(threadId), () => queuedSendsFor(threadId));
}

export function resetQueuedSendsForTests(options: { clock?: () => number } = {}): void {
  entries.clear();
  listeners.clear();
  watching?.();
  watching = null;
  keeper.set(null);
  gate.set(null);
  claim.set(null);
  starting.clear();
  held.clear();
  clock = options.clock ?? (() => Date.now());
}

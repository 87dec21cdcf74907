// The queued follow-ups of each chat, in the order they were sent: a message
// sent while the chat's turn runs waits here, and the first of them is sent
// when the chat leaves the generating set (however the turn ended, a stop
// included), the next when the turn that one started ends, and so on; "Send
// now" sends one at once. Archiving and deleting the chat drop them; otherwise
// only the user's own "Remove queued message" discards one.
import { useSyncExternalStore } from 'react';

import { isChatGenerating, subscribeGeneratingChats } from '../lanes/generatingChats';

export interface QueuedSend {
  /** Unique on the page, in the order messages were queued. */
  readonly id: number;
  readonly threadId: string;
  readonly content: string;
  readonly images: readonly unknown[];
  readonly options: Readonly<Record<string, unknown>>;
  readonly preview: string;
  readonly queuedAt: number;
  readonly send: () => void;
}

export const SEND_NOW_WINDOW_MS = 2000;

type Listener = () => void;

const entries = new Map<string, QueuedSend[]>();
const listeners = new Set<Listener>();
let watching: (() => void) | null = null;
let lastId = 0;
let clock: () => number = () => Date.now();

function tell(): void {
  for (const listener of Array.from(listeners)) listener();
}

/** The trimmed content, else the image count; at most 140 characters. */
export function queuedPreview(content: string, imageCount: number): string {
  const text = content.trim() || (imageCount > 0 ? `(${imageCount} image${imageCount === 1 ? '' : 's'})` : '');
  return text.length > 140 ? `${text.slice(0, 139)}…` : text;
}

function watch(): void {
  if (watching) return;
  watching = subscribeGeneratingChats((generating) => {
    for (const threadId of Array.from(entries.keys())) {
      if (generating.has(threadId)) continue;
      const entry = shift(threadId);
      if (!entry) continue;
      tell();
      entry.send();
    }
  });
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
  send: () => void,
): QueuedSend | null {
  const id = threadId.trim();
  if (!id || !isChatGenerating(id)) {
    send();
    return null;
  }
  const entry: QueuedSend = Object.freeze({
    id: ++lastId,
    threadId: id,
    content,
    images: Object.freeze([...images]),
    options: Object.freeze({ ...options }),
    preview: queuedPreview(content, images.length),
    queuedAt: clock(),
    send,
  });
  entries.set(id, [...(entries.get(id) ?? []), entry]);
  tell();
  watch();
  return entry;
}

/** Drops every queued message of the chat (archived, deleted). */
export function dropQueuedSend(threadId: string): void {
  if (entries.delete(threadId.trim())) tell();
}

/** Drops one queued message of the chat; the others keep their order. */
export function removeQueuedSend(entry: QueuedSend): void {
  const queue = entries.get(entry.threadId) ?? [];
  if (!queue.includes(entry)) return;
  keep(entry.threadId, queue.filter((queued) => queued !== entry));
  tell();
}

/** Sends this queued message now, off its chat's queue; the others keep their places. */
export function sendQueuedNow(entry: QueuedSend): void {
  const queue = entries.get(entry.threadId) ?? [];
  if (!queue.includes(entry)) return;
  keep(entry.threadId, queue.filter((queued) => queued !== entry));
  tell();
  entry.send();
}

const NO_SENDS: readonly QueuedSend[] = Object.freeze([]);

/** The chat's queued messages, first to go first; the same array until the queue changes. */
export const queuedSendsFor = (threadId: string): readonly QueuedSend[] => entries.get(threadId.trim()) ?? NO_SENDS;

/** The chat's latest queued message (the one whose send-now window the composer offers). */
export const queuedSendFor = (threadId: string): QueuedSend | null => queuedSendsFor(threadId).at(-1) ?? null;

/** The chat's entry inside its send-now window. */
export function withinSendNowWindow(entry: QueuedSend | null, now = clock()): boolean {
  return Boolean(entry) && now - entry!.queuedAt < SEND_NOW_WINDOW_MS;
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
  clock = options.clock ?? (() => Date.now());
}

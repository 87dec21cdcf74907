// One queued follow-up per chat: a message sent while the chat's turn runs
// waits here and is sent when the chat leaves the generating set (however the
// turn ended, a stop included), or at once by "Send now". A host turn start of
// the chat drops it, and so do archiving and deleting the chat; only the user's
// own "Remove queued message" discards it otherwise.
import { useSyncExternalStore } from 'react';

import { isChatGenerating, subscribeGeneratingChats } from '../lanes/generatingChats';

export interface QueuedSend {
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

const entries = new Map<string, QueuedSend>();
const listeners = new Set<Listener>();
let watching: (() => void) | null = null;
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
    for (const [threadId, entry] of Array.from(entries)) {
      if (generating.has(threadId)) continue;
      entries.delete(threadId);
      tell();
      entry.send();
    }
  });
}

/** Queues while the chat generates (replacing its queued message), else sends at once. */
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
    threadId: id,
    content,
    images: Object.freeze([...images]),
    options: Object.freeze({ ...options }),
    preview: queuedPreview(content, images.length),
    queuedAt: clock(),
    send,
  });
  entries.set(id, entry);
  tell();
  watch();
  return entry;
}

export function dropQueuedSend(threadId: string): void {
  if (entries.delete(threadId.trim())) tell();
}

/** Sends the chat's queued message now; true when there was one. */
export function takeAndSendQueued(threadId: string): boolean {
  const id = threadId.trim();
  const entry = entries.get(id);
  if (!entry) return false;
  entries.delete(id);
  tell();
  entry.send();
  return true;
}

export const queuedSendFor = (threadId: string): QueuedSend | null => entries.get(threadId.trim()) ?? null;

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

export function resetQueuedSendsForTests(options: { clock?: () => number } = {}): void {
  entries.clear();
  listeners.clear();
  watching?.();
  watching = null;
  clock = options.clock ?? (() => Date.now());
}

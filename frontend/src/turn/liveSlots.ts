// The live streaming slots of each chat: the reply text and the reasoning
// text streaming now, and the stamps the preparing label reads (when the
// provider was asked, when the preparation proof arrived). One record per
// chat, kept for the page's life. Changes are told once per animation frame,
// so many deltas within one frame cause one redraw.
import { useCallback, useSyncExternalStore } from 'react';

export type SlotKind = 'assistant' | 'reasoning';

export interface LiveSlot {
  readonly id: string;
  readonly kind: SlotKind;
  readonly turnId: string;
  readonly content: string;
  readonly ingestClosed: boolean;
}

export interface LiveSlotRecord {
  readonly assistant: LiveSlot | null;
  readonly reasoning: LiveSlot | null;
  readonly providerWaitStartedAt: number | null;
  readonly providerWaitTurnId: string;
  readonly miseProofAt: number | null;
  readonly miseProofTurnId: string;
  /** When a failed provider call of the turn was to be tried again (the page's own turns); null while none was. */
  readonly providerRetryAt: number | null;
  readonly providerRetryTurnId: string;
  readonly revision: number;
}

type Listener = () => void;

const EMPTY_RECORD: LiveSlotRecord = Object.freeze({
  assistant: null,
  reasoning: null,
  providerWaitStartedAt: null,
  providerWaitTurnId: '',
  miseProofAt: null,
  miseProofTurnId: '',
  providerRetryAt: null,
  providerRetryTurnId: '',
  revision: 0,
});

const records = new Map<string, LiveSlotRecord>();
const listeners = new Map<string, Set<Listener>>();
const dirty = new Set<string>();
let scheduled = false;
let now: () => number = () => Date.now();

/** The clock the stamps read (tests fix it). */
export function setLiveSlotClock(clock: (() => number) | null): void {
  now = clock ?? (() => Date.now());
}

function nextFrame(run: () => void): void {
  if (typeof requestAnimationFrame === 'function' && typeof document !== 'undefined' && document.visibilityState !== 'hidden') {
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      run();
    };
    requestAnimationFrame(once);
    // A frame that never comes (a hidden or throttled page) must not hold the transcript back.
    setTimeout(once, 100);
  } else queueMicrotask(run);
}

function flush(): void {
  scheduled = false;
  const chats = Array.from(dirty);
  dirty.clear();
  for (const chatId of chats) {
    for (const listener of Array.from(listeners.get(chatId) ?? [])) {
      try {
        listener();
      } catch (error) {
        console.warn('[live-slots] listener failed:', error);
      }
    }
  }
}

function publish(chatId: string, next: Omit<LiveSlotRecord, 'revision'>): void {
  const previous = records.get(chatId) ?? EMPTY_RECORD;
  records.set(chatId, Object.freeze({ ...next, revision: previous.revision + 1 }));
  dirty.add(chatId);
  if (!scheduled) {
    scheduled = true;
    nextFrame(flush);
  }
}

const key = (chatId: string) => chatId.trim();

export function getLiveSlots(chatId: string): LiveSlotRecord {
  return records.get(key(chatId)) ?? EMPTY_RECORD;
}

export function getLiveSlot(chatId: string, kind: SlotKind): LiveSlot | null {
  return getLiveSlots(chatId)[kind];
}

/** The text of the chat's reply slot when it holds this item; null otherwise. */
export function liveSlotTextFor(chatId: string, itemId: string, kind: SlotKind = 'assistant'): string | null {
  const slot = getLiveSlot(chatId, kind);
  return slot && slot.id === itemId ? slot.content : null;
}

export function setLiveSlot(chatId: string, slot: { kind: string; id: string; turnId?: string; content?: string; ingestClosed?: boolean }): void {
  const id = key(chatId);
  if (!id || (slot.kind !== 'assistant' && slot.kind !== 'reasoning')) return;
  const itemId = (slot.id ?? '').trim();
  if (!itemId) return;
  const record = getLiveSlots(id);
  const next: LiveSlot = {
    id: itemId,
    kind: slot.kind,
    turnId: (slot.turnId ?? '').trim(),
    content: slot.content ?? '',
    ingestClosed: slot.ingestClosed === true,
  };
  const held = record[slot.kind];
  if (held && held.id === next.id && held.turnId === next.turnId && held.content === next.content && held.ingestClosed === next.ingestClosed) return;
  publish(id, { ...record, [slot.kind]: Object.freeze(next) });
}

/** Clears a slot ("assistant" or "reasoning"), or with an empty kind both slots and both stamps; with a turn id only that turn's entries. */
export function clearLiveSlots(chatId: string, kind: '' | SlotKind = '', turnId = ''): void {
  const id = key(chatId);
  const record = records.get(id);
  if (!record) return;
  const turn = turnId.trim();
  const mine = (entryTurn: string) => !turn || entryTurn === turn;
  const next = { ...record };
  let changed = false;
  for (const slotKind of ['assistant', 'reasoning'] as const) {
    if (kind && kind !== slotKind) continue;
    const slot = record[slotKind];
    if (slot && mine(slot.turnId)) {
      next[slotKind] = null;
      changed = true;
    }
  }
  if (!kind) {
    if (record.providerWaitStartedAt !== null && mine(record.providerWaitTurnId)) {
      next.providerWaitStartedAt = null;
      next.providerWaitTurnId = '';
      changed = true;
    }
    if (record.miseProofAt !== null && mine(record.miseProofTurnId)) {
      next.miseProofAt = null;
      next.miseProofTurnId = '';
      changed = true;
    }
    if (record.providerRetryAt !== null && mine(record.providerRetryTurnId)) {
      next.providerRetryAt = null;
      next.providerRetryTurnId = '';
      changed = true;
    }
  }
  if (changed) publish(id, next);
}

/** Stamps when the provider was asked for this turn; kept when already set for it. */
export function markProviderWait(chatId: string, turnId: string): void {
  const id = key(chatId);
  if (!id) return;
  const record = getLiveSlots(id);
  if (record.providerWaitStartedAt !== null && record.providerWaitTurnId === turnId.trim()) return;
  publish(id, { ...record, providerWaitStartedAt: now(), providerWaitTurnId: turnId.trim() });
}

/** Stamps that a failed provider call of the turn is tried again; the preparing label says so until the next clear. */
export function markProviderRetry(chatId: string, turnId: string): void {
  const id = key(chatId);
  if (!id) return;
  publish(id, { ...getLiveSlots(id), providerRetryAt: now(), providerRetryTurnId: turnId.trim() });
}

/** Stamps when the turn's preparation proof arrived; kept when already set for it. */
export function markMiseProof(chatId: string, turnId: string): void {
  const id = key(chatId);
  if (!id) return;
  const record = getLiveSlots(id);
  if (record.miseProofAt !== null && record.miseProofTurnId === turnId.trim()) return;
  publish(id, { ...record, miseProofAt: now(), miseProofTurnId: turnId.trim() });
}

export function subscribeLiveSlots(chatId: string, listener: Listener): () => void {
  const id = key(chatId);
  let set = listeners.get(id);
  if (!set) {
    set = new Set();
    listeners.set(id, set);
  }
  const entry: Listener = () => listener();
  set.add(entry);
  return () => {
    set!.delete(entry);
  };
}

const ignore = () => () => {};

/** A slice of a chat's slots for a view; the view renders again only when the slice changes. An empty chat id listens to nothing (the slice of an empty record). */
export function useLiveSlotSelector<T>(chatId: string, select: (record: LiveSlotRecord) => T): T {
  const subscribe = useCallback((notify: () => void) => (key(chatId) ? subscribeLiveSlots(chatId, notify) : ignore()), [chatId]);
  const read = () => select(getLiveSlots(chatId));
  return useSyncExternalStore(subscribe, read, read);
}

export function resetLiveSlotsForTests(): void {
  records.clear();
  listeners.clear();
  dirty.clear();
  scheduled = false;
  now = () => Date.now();
}

/** Tells pending changes now (tests; the page waits for its frame). */
export function flushLiveSlotsForTests(): void {
  flush();
}

// The chats of any window whose lanes are generating a reply. Replaced as a
// whole by each `vantor://chat-lane-generating-changed` event and by the first
// answer of the core's list; single ids can be marked locally when this
// window starts or ends a turn before the core's event arrives.
import { useSyncExternalStore } from 'react';

import { isDesktopShell, listenGlobal } from '../core/bridge';
import { readGeneratingChange, type GeneratingChange } from '../core/pageRecords.generated';
import { chatLaneGeneratingList } from './laneCommands';

type SetListener = (chats: ReadonlySet<string>) => void;

let current: ReadonlySet<string> = new Set();
const listeners = new Set<SetListener>();
let started = false;
// Known once the core's list or its first event has come: before that an empty set says nothing.
let known = false;
let tellKnown: () => void = () => {};
let knownPromise = new Promise<void>((resolve) => {
  tellKnown = resolve;
});

function markKnown(): void {
  if (known) return;
  known = true;
  tellKnown();
}

const keyOf = (set: ReadonlySet<string>) => Array.from(set).sort().join('\u0000');

function replace(next: Set<string>): void {
  if (keyOf(next) === keyOf(current)) return;
  current = next;
  for (const listener of Array.from(listeners)) listener(current);
}

/** The chats of generating lanes, each once; a blank id names none. */
function chatsOf(lanes: readonly { readonly chatId: string }[], ids: readonly string[] = []): Set<string> {
  const out = new Set<string>();
  for (const id of [...ids, ...lanes.map((lane) => lane.chatId)]) if (id.trim()) out.add(id.trim());
  return out;
}

/** The chat ids of a change the core announced: the union of `chatIds` and the lanes of `generating`. */
export function generatingIdsOf(change: GeneratingChange): Set<string> {
  return chatsOf(change.generating, change.chatIds);
}

function start(): void {
  if (started || !isDesktopShell()) return;
  started = true;
  listenGlobal('vantor://chat-lane-generating-changed', (event) => {
    // Only the core's record of the change replaces the set; a payload of another shape says nothing.
    const change = readGeneratingChange(event.payload);
    if (!change) return;
    replace(generatingIdsOf(change));
    markKnown();
  }).catch(() => {});
  chatLaneGeneratingList().then(
      (lanes) => {
        replace(chatsOf(lanes));
        markKnown();
      },
      () => {},
    );
}

/**
 * Reads the core's list again and takes it whole: a Stop the core answers with "nothing was
 * generating" means the page missed the event that said so, and its Stop button must not stay.
 */
export async function refreshGeneratingChats(): Promise<void> {
  start();
  if (!isDesktopShell()) return;
  const lanes = await chatLaneGeneratingList();
  replace(chatsOf(lanes));
  markKnown();
}

/** Resolves once the page knows which chats generate (the core's list has answered or its event come). */
export function whenGeneratingKnown(): Promise<void> {
  start();
  return knownPromise;
}

export function getGeneratingChats(): ReadonlySet<string> {
  start();
  return current;
}

export function isChatGenerating(chatId: string): boolean {
  start();
  return current.has(chatId.trim());
}

/** Subscribes; the listener is called at once with the current set and then on every change of its content. */
export function subscribeGeneratingChats(listener: SetListener): () => void {
  start();
  const entry: SetListener = (set) => listener(set);
  listeners.add(entry);
  listener(current);
  return () => {
    listeners.delete(entry);
  };
}

export function markChatGenerating(chatId: string, on: boolean): void {
  const id = chatId.trim();
  if (!id || current.has(id) === on) return;
  const next = new Set(current);
  if (on) next.add(id);
  else next.delete(id);
  replace(next);
}

const subscribeStore = (notify: () => void) => {
  start();
  const entry: SetListener = () => notify();
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
};

/** The set for a view (a copy, so it may be kept). */
export function useGeneratingChats(): ReadonlySet<string> {
  const set = useSyncExternalStore(subscribeStore, () => current, () => current);
  return set;
}

export function resetGeneratingChatsForTests(): void {
  started = false;
  known = false;
  knownPromise = new Promise<void>((resolve) => {
    tellKnown = resolve;
  });
  current = new Set();
  listeners.clear();
}

// The page-wide thread store: the workspace's threads, the thread shown on the
// desk and the thread index, replaced as a whole on every change. Subscribers
// hear of changes once per animation frame; an immediate change notifies at
// once (cancelling the pending frame) and a silent one notifies nobody.
import { useCallback, useRef, useSyncExternalStore } from 'react';

import { countHealthTick } from '../core/sessionHealth';
import { shallowEqual } from '../core/shallow';
import { initialThreadState, type ThreadState } from './threadRecords';

type Listener = () => void;

let state: ThreadState = initialThreadState();
const listeners = new Set<Listener>();
let frame: number | null = null;

const requestFrame = (fn: () => void): number =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : (setTimeout(fn, 16) as unknown as number);
const cancelFrame = (id: number) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

function callListeners(): void {
  countHealthTick('brainNotify');
  for (const listener of Array.from(listeners)) listener();
}

export function getThreadState(): ThreadState {
  return state;
}

export function setThreadState(
  update: ThreadState | ((current: ThreadState) => ThreadState),
  options: { immediate?: boolean; silent?: boolean } = {},
): void {
  const next = typeof update === 'function' ? update(state) : update;
  if (next === state) return;
  state = next;
  if (options.silent) return;
  if (options.immediate) {
    if (frame !== null) cancelFrame(frame);
    frame = null;
    callListeners();
    return;
  }
  if (frame !== null) return;
  frame = requestFrame(() => {
    frame = null;
    callListeners();
  });
}

export const threadListenerCount = (): number => listeners.size;

export function subscribeThreads(listener: Listener): () => void {
  const entry: Listener = () => listener();
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
    if (listeners.size === 0 && frame !== null) {
      cancelFrame(frame);
      frame = null;
    }
  };
}

/** A slice of the thread store for a view; a slice shallow-equal to the last one does not render again. */
export function useThreadSelector<S>(selector: (state: ThreadState) => S): S {
  const memo = useRef<{ snapshot: ThreadState; selection: S } | null>(null);
  const latest = useRef(selector);
  latest.current = selector;
  const read = useCallback(() => {
    const snapshot = state;
    const previous = memo.current;
    if (previous && previous.snapshot === snapshot) return previous.selection;
    const selection = latest.current(snapshot);
    if (previous && shallowEqual(previous.selection, selection)) {
      memo.current = { snapshot, selection: previous.selection };
      return previous.selection;
    }
    memo.current = { snapshot, selection };
    return selection;
  }, []);
  return useSyncExternalStore(subscribeThreads, read, read);
}

export function resetThreadStoreForTests(next: ThreadState = initialThreadState()): void {
  if (frame !== null) cancelFrame(frame);
  frame = null;
  listeners.clear();
  state = next;
}

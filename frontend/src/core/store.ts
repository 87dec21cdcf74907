// The page's store pattern: one module-level snapshot per concern, replaced
// (never changed in place) on each change, with synchronous subscribers, and
// a view hook that re-renders only when the selected slice changes.
import { useCallback, useRef, useSyncExternalStore } from 'react';

import { shallowEqual } from './shallow';

export type Listener = () => void;

export interface Store<T> {
  get(): T;
  subscribe(listener: Listener): () => void;
  /** Makes `next` current and calls every listener in subscription order; a no-op for the current object. */
  publish(next: T): void;
  /** Makes `next` current without notifying anyone. */
  seed(next: T): void;
  /** How many listeners are subscribed. */
  listenerCount(): number;
}

export function createStore<T>(initial: T, options: { onPublish?: () => void } = {}): Store<T> {
  let current = initial;
  const listeners = new Set<Listener>();
  return {
    get: () => current,
    subscribe(listener) {
      // A set keeps one entry per function: wrap so a listener added twice is called twice.
      const entry: Listener = () => listener();
      listeners.add(entry);
      return () => {
        listeners.delete(entry);
      };
    },
    publish(next) {
      if (Object.is(next, current)) return;
      current = next;
      options.onPublish?.();
      for (const listener of Array.from(listeners)) listener();
    },
    seed(next) {
      current = next;
    },
    listenerCount: () => listeners.size,
  };
}

/**
 * The selector applied to the store's snapshot. Recomputed only when the
 * snapshot or one of `deps` changed; a result shallow-equal to the previous
 * one returns the previous object, so the view does not render again.
 */
export function useStoreSelector<T, S>(store: Store<T>, selector: (state: T) => S, deps: readonly unknown[] = []): S {
  const memo = useRef<{ snapshot: T; deps: readonly unknown[]; selection: S } | null>(null);
  const select = useCallback(() => {
    const snapshot = store.get();
    const previous = memo.current;
    if (previous && Object.is(previous.snapshot, snapshot) && shallowEqual(previous.deps, deps)) {
      return previous.selection;
    }
    const selection = selector(snapshot);
    if (previous && shallowEqual(previous.selection, selection)) {
      memo.current = { snapshot, deps, selection: previous.selection };
      return previous.selection;
    }
    memo.current = { snapshot, deps, selection };
    return selection;
    // The selector is taken fresh with each render; `deps` name what it reads besides the store.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, selector, ...deps]);
  return useSyncExternalStore(store.subscribe, select, select);
}

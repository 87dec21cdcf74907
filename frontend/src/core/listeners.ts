// A set of change listeners for a hand-written store: each subscription is its own entry (the same
// function subscribed twice is called twice), and a listener that throws does not keep the others
// from being told.
export type Listener = () => void;

export interface ListenerSet {
  /** Adds a listener; anything but a function is ignored. Returns the unsubscribe. */
  subscribe(listener: unknown): () => void;
  /** Calls every listener, in subscription order, with the ones added meanwhile left for the next time. */
  tell(): void;
  clear(): void;
}

export function createListenerSet(onError: (error: unknown) => void = () => {}): ListenerSet {
  const listeners = new Set<Listener>();
  return {
    subscribe(listener) {
      if (typeof listener !== 'function') return () => {};
      const entry: Listener = () => (listener as Listener)();
      listeners.add(entry);
      return () => {
        listeners.delete(entry);
      };
    },
    tell() {
      for (const listener of Array.from(listeners)) {
        try {
          listener();
        } catch (error) {
          onError(error);
        }
      }
    },
    clear() {
      listeners.clear();
    },
  };
}

/**
 * One replaceable callback (a persistence hook, an approver): `set` installs it and returns the
 * remover, which clears it only while it is still the one installed.
 */
export interface HookSlot<T> {
  get(): T | null;
  set(hook: T | null): () => void;
}

export function createHookSlot<T>(): HookSlot<T> {
  let current: T | null = null;
  return {
    get: () => current,
    set(hook) {
      current = hook;
      return () => {
        if (current === hook) current = null;
      };
    },
  };
}

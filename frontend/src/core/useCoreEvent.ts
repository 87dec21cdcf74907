// Subscribing to core events from a view: the subscription lives while the
// view is mounted, and one that resolves after the view went away is removed
// at once.
import { useEffect, useRef } from 'react';

import { listenGlobal, listenWindow, type CoreEvent, type Unlisten } from './bridge';

type Scope = 'window' | 'global';

/** Subscribes and returns a disposer that also covers a subscription still resolving. */
export function subscribeCore<T>(
  scope: Scope,
  event: string,
  handler: (event: CoreEvent<T>) => void,
  onError?: (reason: unknown) => void,
): () => void {
  let disposed = false;
  let unlisten: Unlisten | null = null;
  const listen = scope === 'global' ? listenGlobal : listenWindow;
  listen<T>(event, (received) => {
    if (!disposed) handler(received);
  }).then(
    (fn) => {
      if (disposed) fn();
      else unlisten = fn;
    },
    (reason) => {
      if (!disposed) onError?.(reason);
    },
  );
  return () => {
    disposed = true;
    unlisten?.();
    unlisten = null;
  };
}

/** A core event subscription for the life of the view; the latest handler is always called. */
export function useCoreEvent<T = unknown>(
  scope: Scope,
  event: string,
  handler: (event: CoreEvent<T>) => void,
  options: { enabled?: boolean; onError?: (reason: unknown) => void } = {},
): void {
  const latest = useRef(handler);
  latest.current = handler;
  const onError = useRef(options.onError);
  onError.current = options.onError;
  const enabled = options.enabled ?? true;
  useEffect(() => {
    if (!enabled) return undefined;
    return subscribeCore<T>(scope, event, (received) => latest.current(received), (reason) => onError.current?.(reason));
  }, [scope, event, enabled]);
}

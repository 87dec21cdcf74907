// The rooms' state as the provider holds it: the snapshot, a ref that always
// reads the latest one, and one update that does nothing once the provider
// went away or when a change returns the same state.
import { useCallback, useRef, useState, type MutableRefObject } from 'react';

import { EMPTY_ROOMS, type RoomsState } from './roomsState';

export interface RoomsStateHolder {
  state: RoomsState;
  stateRef: MutableRefObject<RoomsState>;
  live: MutableRefObject<boolean>;
  update(change: (s: RoomsState) => RoomsState): void;
  setError(error: string): void;
}

export function useRoomsState(): RoomsStateHolder {
  const [state, setState] = useState<RoomsState>(EMPTY_ROOMS);
  const stateRef = useRef(state);
  const live = useRef(true);

  const update = useCallback((change: (s: RoomsState) => RoomsState) => {
    if (!live.current) return;
    const next = change(stateRef.current);
    if (next === stateRef.current) return;
    stateRef.current = next;
    setState(next);
  }, []);

  const setError = useCallback((error: string) => update((s) => (s.error === error ? s : { ...s, error })), [update]);

  return { state, stateRef, live, update, setError };
}

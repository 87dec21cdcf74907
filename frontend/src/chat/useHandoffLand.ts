// The short mark on a room that a busy chat was just handed into.
import { useCallback, useRef } from 'react';

import type { RoomsState } from './roomsState';

const HANDOFF_MS = 720;

export function useHandoffLand(update: (change: (s: RoomsState) => RoomsState) => void): { markHandoffLand(id: string): void; clearHandoffLand(): void } {
  const handoffTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const markHandoffLand = useCallback(
    (id: string) => {
      if (handoffTimer.current) clearTimeout(handoffTimer.current);
      update((s) => ({ ...s, handoffLandId: id }));
      handoffTimer.current = setTimeout(() => {
        handoffTimer.current = null;
        update((s) => (s.handoffLandId === id ? { ...s, handoffLandId: null } : s));
      }, HANDOFF_MS);
    },
    [update],
  );

  const clearHandoffLand = useCallback(() => {
    if (handoffTimer.current) clearTimeout(handoffTimer.current);
  }, []);

  return { markHandoffLand, clearHandoffLand };
}

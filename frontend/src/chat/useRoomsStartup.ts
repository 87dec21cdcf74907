// Start-up: the core's seated list, else the earlier stored list seated in
// the core; the stored list goes once read.
import { useEffect, type MutableRefObject } from 'react';

import { readLocalJson, removeLocal } from '../core/storage';
import { chatLaneSeatSide, chatLaneSnapshot } from '../lanes/laneCommands';
import { applyWindowView, readWindowView } from '../lanes/windowView';
import { foldersOf } from './roomSources';
import { legacyRoomIds } from './roomsState';

export const LEGACY_ROOMS_KEY = 'vantor.sideChatRooms.v1';

export function useRoomsStartup(
  on: boolean,
  live: MutableRefObject<boolean>,
  apply: (ids: readonly string[], folders: Record<string, string>, cold?: boolean) => void,
  clearHandoffLand: () => void,
): void {
  useEffect(() => {
    live.current = true;
    if (!on) {
      apply([], {});
      return () => {
        live.current = false;
      };
    }
    void (async () => {
      const first = await chatLaneSnapshot();
      if (!live.current) return;
      if (first) applyWindowView(readWindowView(null, first.raw));
      if (first && first.seatedSide.length > 0) {
        apply(first.seatedSide, foldersOf(first), true);
        removeLocal(LEGACY_ROOMS_KEY);
        return;
      }
      const legacy = legacyRoomIds(readLocalJson(LEGACY_ROOMS_KEY));
      for (const id of legacy) await chatLaneSeatSide(id).catch(() => []);
      if (legacy.length > 0) {
        const again = await chatLaneSnapshot();
        if (live.current) apply(again?.seatedSide ?? [], foldersOf(first, again), true);
      } else apply([], {}, true);
      removeLocal(LEGACY_ROOMS_KEY);
    })();
    return () => {
      live.current = false;
      clearHandoffLand();
    };
  }, [on, apply]);
}

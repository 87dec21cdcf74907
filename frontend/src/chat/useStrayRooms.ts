// Stray rooms: rooms of this folder whose thread the store knew and no longer
// knows (deleted elsewhere) are unseated.
import { useEffect, useRef, type MutableRefObject } from 'react';

import { chatLaneUnseatSide } from '../lanes/laneCommands';
import { useThreadSelector } from '../threads/threadStore';
import { sameRoot } from '../workspace/paths';
import { workspaceRoot } from './roomSources';
import type { RoomsState } from './roomsState';

export function useStrayRooms(
  on: boolean,
  stateRef: MutableRefObject<RoomsState>,
  apply: (ids: readonly string[], folders: Record<string, string>) => void,
): void {
  const threadIds = useThreadSelector((s) => {
    const ids = new Set<string>();
    if (s.activeThread) ids.add(s.activeThread.id);
    for (const t of s.threads) ids.add(t.id);
    for (const e of s.threadIndex) ids.add(e.id);
    return Array.from(ids).sort().join('\u0000');
  });
  const knownBefore = useRef<Set<string>>(new Set());
  useEffect(() => {
    const known = new Set(threadIds.split('\u0000').filter(Boolean));
    const before = knownBefore.current;
    knownBefore.current = known;
    const root = workspaceRoot();
    if (!on || !root) return;
    const current = stateRef.current;
    const strays = current.openRoomIds.filter(
      (id) => before.has(id) && !known.has(id) && sameRoot(current.folders[id], root) && !current.roduzazed[id],
    );
    if (strays.length === 0) return;
    void (async () => {
      let last: string[] | null = null;
      for (const id of strays) last = await chatLaneUnseatSide(id).catch(() => null);
      if (last) apply(last, { ...stateRef.current.folders });
    })();
  }, [on, threadIds, apply]);
}

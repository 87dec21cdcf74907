// The rooms as the views list them: the state joined with the generating set,
// each room's thread (title and last change) from the thread store and the
// Roduzazed run it carries from the window's job list.
import { useMemo } from 'react';

import { useGeneratingChats } from '../lanes/generatingChats';
import { useThreadSelector } from '../threads/threadStore';
import { roomRunInfo, type RoomRunNote } from './roomRuns';
import { deriveRooms, type Room, type RoomsState } from './roomsState';

export function useRoomList(state: RoomsState, runs: readonly RoomRunNote[]): Room[] {
  const generating = useGeneratingChats();
  const threadsKey = useThreadSelector((s) => s);
  return useMemo(
    () =>
      deriveRooms(state, {
        generating,
        threadOf: (id) => {
          const s = threadsKey;
          const active = s.activeThread?.id === id ? s.activeThread : null;
          const loaded = s.threads.find((t) => t.id === id);
          const entry = s.threadIndex.find((e) => e.id === id);
          const source = active ?? loaded ?? entry;
          if (!source) return null;
          return { title: typeof source.title === 'string' ? source.title : '', updatedAt: (source.updatedAt as string | null) ?? null };
        },
        runOf: (id, noted) => roomRunInfo(id, noted, runs),
      }),
    [state, generating, threadsKey, runs],
  );
}

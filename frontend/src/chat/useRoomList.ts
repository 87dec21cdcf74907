// The rooms as the views list them: the state joined with the generating set
// and each room's thread (title and last change) from the thread store.
import { useMemo } from 'react';

import { useGeneratingChats } from '../lanes/generatingChats';
import { useThreadSelector } from '../threads/threadStore';
import { deriveRooms, type Room, type RoomsState } from './roomsState';

export function useRoomList(state: RoomsState): Room[] {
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
      }),
    [state, generating, threadsKey],
  );
}

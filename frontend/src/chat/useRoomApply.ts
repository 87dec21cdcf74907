// The core's seated list applied to the rooms' state: feeds loaded for rooms
// that arrive, dropped for rooms that go, and each new room's title read. A
// room the window seats itself is placed by its asker; one a seated list
// brings unasked comes docked while something waits for an answer in the
// window, so that it never floats over that before its opening is told.
import { useCallback, useRef, type MutableRefObject } from 'react';

import { dropThreadFeed } from '../feed/threadFeeds';
import { windowViewStore } from '../lanes/windowView';
import { loadBrainThread } from '../threads/brainCommands';
import { deletePipEntry, dockedPipIds, floatingPipIds, setPipDocked } from './pipGeometry';
import { loadChatFeed } from './roomSources';
import { applyOpenRooms, type RoomsState } from './roomsState';
import { waitsBeside } from './sideChatArrivals';

export interface RoomApply {
  refreshRoomTitle(id: string): void;
  apply(ids: readonly string[], folders: Record<string, string>, cold?: boolean): void;
  /** Marks the chat as one the window seats itself, placed by its asker when its room comes (or once `done`). */
  askedHere(id: string): { done(): void };
  /** Runs the window's own opening of a chat whose id only its answer tells: the rooms that come meanwhile are its. */
  whileOpening<T>(work: () => Promise<T>): Promise<T>;
}

export function useRoomApply(stateRef: MutableRefObject<RoomsState>, update: (change: (s: RoomsState) => RoomsState) => void): RoomApply {
  const refreshRoomTitle = useCallback(
    (id: string) => {
      loadBrainThread(id).then(
        (thread) => {
          const title = typeof thread?.title === 'string' ? thread.title.trim() : '';
          if (thread && typeof thread.id === 'string' && thread.id) {
            update((s) => (s.openRoomIds.includes(id) ? { ...s, titleOverrides: { ...s.titleOverrides, [id]: title } } : s));
          }
        },
        () => {},
      );
    },
    [update],
  );

  // The chats this window seats itself until their rooms come, and how many openings of its own are under way.
  const asking = useRef({ ids: new Set<string>(), openings: 0 });
  const askedHere = useCallback((id: string) => {
    asking.current.ids.add(id);
    return { done: () => void asking.current.ids.delete(id) };
  }, []);

  const whileOpening = useCallback(async <T,>(work: () => Promise<T>): Promise<T> => {
    asking.current.openings += 1;
    try {
      return await work();
    } finally {
      asking.current.openings -= 1;
    }
  }, []);

  const apply = useCallback(
    (ids: readonly string[], folders: Record<string, string>, cold = false) => {
      const open = stateRef.current.openRoomIds;
      const unasked = cold || asking.current.openings > 0 ? [] : ids.filter((id) => !open.includes(id) && !asking.current.ids.has(id));
      const waitDocked = unasked.filter((id) => waitsBeside(id, open));
      const docked = new Set([...dockedPipIds(), ...waitDocked]);
      const result = applyOpenRooms(stateRef.current, ids, folders, { cold, dockedIds: docked, floatingIds: floatingPipIds() });
      for (const id of waitDocked) setPipDocked(id, true);
      for (const id of result.added) asking.current.ids.delete(id);
      update(() => result.state);
      const desk = windowViewStore.get().deskChatId;
      for (const id of result.removed) {
        if (id !== desk) dropThreadFeed(id);
        deletePipEntry(id);
      }
      for (const id of result.added) {
        // A restored room that floats again shows its conversation at once; a docked one loads it when opened.
        if (!cold || !result.state.minimized.has(id)) void loadChatFeed(id);
        refreshRoomTitle(id);
      }
    },
    [update, refreshRoomTitle],
  );

  return { refreshRoomTitle, apply, askedHere, whileOpening };
}

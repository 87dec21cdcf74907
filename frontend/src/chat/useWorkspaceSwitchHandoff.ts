// Before the window's folder changes: a busy desk chat is handed into the rail, and the side chats
// floating over the folder that closes, bound to a folder other than the one that opens, dock in the
// rail under their own folder rather than stay over the other folder's files.
import { useEffect, type MutableRefObject } from 'react';

import { isChatBusy } from '../lanes/chatBusy';
import { readChatLaneBinding } from '../lanes/laneCommands';
import { windowViewStore } from '../lanes/windowView';
import { setWorkspaceSwitchHook } from '../workspace/openSequence';
import { sameRoot } from '../workspace/paths';
import type { RoomsState } from './roomsState';
import type { FloatExisting } from './sideChatRooms';

/** The floating rooms bound to a folder other than `nextRoot`. */
export function roomsFloatingAwayFrom(state: RoomsState, nextRoot: string): string[] {
  return state.openRoomIds.filter((id) => {
    const folder = state.folders[id] ?? '';
    return !state.minimized.has(id) && folder !== '' && !sameRoot(folder, nextRoot);
  });
}

export function useWorkspaceSwitchHandoff(
  on: boolean,
  stateRef: MutableRefObject<RoomsState>,
  floatExistingChat: (input: FloatExisting) => Promise<string | null>,
  pinSideChat: (id: string) => void,
  markHandoffLand: (id: string) => void,
): void {
  useEffect(() => {
    if (!on) return undefined;
    setWorkspaceSwitchHook(async ({ nextRoot, currentRoot }) => {
      if (!currentRoot || !nextRoot || sameRoot(currentRoot, nextRoot)) return;
      for (const id of roomsFloatingAwayFrom(stateRef.current, nextRoot)) pinSideChat(id);
      const desk = windowViewStore.get().deskChatId;
      if (!desk || !isChatBusy(desk)) return;
      const binding = await readChatLaneBinding(desk);
      if (binding?.main?.folder && sameRoot(binding.main.folder, nextRoot)) return;
      const id = await floatExistingChat({ threadId: desk, folder: binding?.main?.folder || currentRoot, focus: false });
      if (id) {
        pinSideChat(id);
        markHandoffLand(id);
      }
    });
    return () => setWorkspaceSwitchHook(null);
  }, [on, stateRef, floatExistingChat, pinSideChat, markHandoffLand]);
}

// Before the window's folder changes, a busy desk chat is handed into the rail.
import { useEffect } from 'react';

import { isChatBusy } from '../lanes/chatBusy';
import { readChatLaneBinding } from '../lanes/laneCommands';
import { windowViewStore } from '../lanes/windowView';
import { setWorkspaceSwitchHook } from '../workspace/openSequence';
import { sameRoot } from '../workspace/paths';
import type { FloatExisting } from './sideChatRooms';

export function useWorkspaceSwitchHandoff(
  on: boolean,
  floatExistingChat: (input: FloatExisting) => Promise<string | null>,
  pinSideChat: (id: string) => void,
  markHandoffLand: (id: string) => void,
): void {
  useEffect(() => {
    if (!on) return undefined;
    setWorkspaceSwitchHook(async ({ nextRoot, currentRoot }) => {
      if (!currentRoot || !nextRoot || sameRoot(currentRoot, nextRoot)) return;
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
  }, [on, floatExistingChat, pinSideChat, markHandoffLand]);
}

// Leaving split view: the chats that stood as columns wait in the rail, docked, rather than
// floating over the desk and its files dock; the one that stays on the desk is not a room.
import { useEffect } from 'react';

import { windowViewStore, type WindowView } from '../lanes/windowView';

export function useColumnsLeaveToRail(on: boolean, pinSideChat: (id: string) => void): void {
  useEffect(() => {
    if (!on) return undefined;
    let before: WindowView = windowViewStore.get();
    return windowViewStore.subscribe(() => {
      const next = windowViewStore.get();
      const left = before.layout === 'columns' && next.layout === 'classic';
      const columns = before.columns;
      before = next;
      if (!left) return;
      for (const id of columns) if (id !== next.deskChatId) pinSideChat(id);
    });
  }, [on, pinSideChat]);
}

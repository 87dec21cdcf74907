// A side chat opened in this window: one the window opened itself takes the focus; one an outside party
// opened (the command line, an agent) floats only when nothing waits for an answer in the window, and
// the finished ones that came the same way go to the rail. An outside party's chat is placed once, when
// its opening is told, also when the seated list showed it first: the snapshot that the opening's
// open-lanes event reads may answer before the opening's own event is handled. A chat the window did
// not ask for that a seated list shows first comes docked while anything waits for an answer in the
// window, so that it never floats over that for a frame before its opening is told.
import { useCallback, useRef, type MutableRefObject } from 'react';

import { isChatGenerating } from '../lanes/generatingChats';
import { hasWaitingRequest } from '../lanes/chatBusy';
import { windowViewStore } from '../lanes/windowView';
import type { SideChatOpened } from './floatedRoom';
import type { RoomsState } from './roomsState';

/** What the seating does that an arrival uses. */
export interface ArrivalSeating {
  /** Marks the chat as one the window opened itself, placed here when its room comes. */
  askedHere(id: string): unknown;
  apply(ids: readonly string[], folders: Record<string, string>): void;
  refreshRoomsFromSnapshot(): Promise<void>;
  focusNow(id: string): void;
  pinSideChat(id: string): void;
}

/** Whether something other than the chat waits for an answer in the window (the desk chat or a room). */
export function waitsBeside(id: string, openRoomIds: readonly string[]): boolean {
  return [windowViewStore.get().deskChatId, ...openRoomIds].some((chat) => chat && chat !== id && hasWaitingRequest(chat));
}

/** The handler of a side chat opened: told by the core's event, or the window's own opening. */
export function useSideChatArrivals(
  stateRef: MutableRefObject<RoomsState>,
  update: (change: (s: RoomsState) => RoomsState) => void,
  { askedHere, apply, refreshRoomsFromSnapshot, focusNow, pinSideChat }: ArrivalSeating,
): (opened: SideChatOpened) => void {
  // Side chats an outside party opened (the command line, an agent), while they are open.
  const arrived = useRef(new Set<string>());

  const handleSideChatOpened = useCallback(
    ({ id, mine, folder, seated }: SideChatOpened) => {
      if (!id) return;
      if (mine) askedHere(id);
      const folders = { ...stateRef.current.folders, ...(folder ? { [id]: folder } : {}) };
      if (seated) apply(seated, folders);
      else {
        if (folder) update((s) => ({ ...s, folders }));
        void refreshRoomsFromSnapshot();
      }
      if (mine) {
        arrived.current.delete(id);
        focusNow(id);
        return;
      }
      if (arrived.current.has(id)) return;
      // A chat an outside party opened: the finished ones that came the same way go to the
      // rail rather than pile up, and it floats only when no approval or question waits in the
      // window, which a panel could cover; else it waits docked, its tab showing its activity.
      const open = new Set(stateRef.current.openRoomIds);
      for (const other of Array.from(arrived.current)) {
        if (!open.has(other)) arrived.current.delete(other);
        else if (!stateRef.current.minimized.has(other) && !isChatGenerating(other) && !hasWaitingRequest(other)) pinSideChat(other);
      }
      arrived.current.add(id);
      if (waitsBeside(id, stateRef.current.openRoomIds)) pinSideChat(id);
      else focusNow(id);
    },
    [askedHere, apply, update, refreshRoomsFromSnapshot, focusNow, pinSideChat],
  );

  return handleSideChatOpened;
}

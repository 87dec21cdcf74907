// The core's lane events as the rooms follow them: the open lanes changed, a
// side chat opened, a binding or a title changed, the desk chat was replaced
// (a busy one floats into the rail), and a chat in flight was asked back.
import { useEffect, type MutableRefObject } from 'react';

import { currentWindowLabel } from '../core/bridge';
import { subscribeCore } from '../core/useCoreEvent';
import { isChatBusy } from '../lanes/chatBusy';
import { readChatLaneBinding } from '../lanes/laneCommands';
import { windowViewStore } from '../lanes/windowView';
import { readSideChatOpened, type SideChatOpened } from './floatedRoom';
import { workspaceRoot } from './roomSources';
import type { RoomsState } from './roomsState';
import type { FloatExisting } from './sideChatRooms';
import { readBindingChange, readBrainNotify, readDeskChatOpenedEvent, readInFlightRetrieve } from '../core/pageRecords.generated';
import { notifyThread } from '../threads/threadRecords';

export interface RoomsEventHandlers {
  applyOpenLanesChanged(payload: unknown): void;
  handleSideChatOpened(opened: SideChatOpened): void;
  update(change: (s: RoomsState) => RoomsState): void;
  floatExistingChat(input: FloatExisting): Promise<string | null>;
  pinSideChat(id: string): void;
  markHandoffLand(id: string): void;
  focusSideChat(id: string): void;
}

export function useRoomsCoreEvents(on: boolean, stateRef: MutableRefObject<RoomsState>, handlers: RoomsEventHandlers): void {
  const { applyOpenLanesChanged, handleSideChatOpened, update, floatExistingChat, pinSideChat, markHandoffLand, focusSideChat } = handlers;
  useEffect(() => {
    if (!on) return undefined;
    const stops = [
      subscribeCore('global', 'vantor://open-lanes-changed', (event) => applyOpenLanesChanged(event.payload)),
      subscribeCore('window', 'vantor://side-chat-opened', (event) => {
        const opened = readSideChatOpened(event.payload);
        if (opened) handleSideChatOpened(opened);
      }),
      subscribeCore('global', 'vantor://chat-lane-binding-changed', (event) => {
        const change = readBindingChange(event.payload);
        const id = change?.chatId.trim() ?? '';
        if (!change || !id || !stateRef.current.openRoomIds.includes(id)) return;
        const folder = change.folder.trim();
        update((s) => {
          const folders = { ...s.folders };
          if (folder) folders[id] = folder;
          else delete folders[id];
          return { ...s, folders };
        });
      }),
      subscribeCore('window', 'vantor://desktop-brain-notify', (event) => {
        const notice = readBrainNotify(event.payload);
        if (notice?.action !== 'thread_meta_updated') return;
        const thread = notifyThread(notice.thread);
        const id = String(thread?.id ?? '').trim();
        if (!id || typeof thread?.title !== 'string' || !stateRef.current.openRoomIds.includes(id)) return;
        const title = thread.title.trim();
        update((s) => ({ ...s, titleOverrides: { ...s.titleOverrides, [id]: title } }));
      }),
      subscribeCore('window', 'vantor://desk-chat-opened', (event) => {
        const opened = readDeskChatOpenedEvent(event.payload);
        if (!opened || windowViewStore.get().layout === 'columns') return;
        // Every window hears it: only the window whose desk it replaced keeps its busy chat at hand.
        const here = currentWindowLabel();
        if (here && opened.windowLabel.trim() !== here) return;
        const prior = opened.priorChatId.trim();
        const next = opened.threadId.trim();
        if (!prior || prior === next) return;
        if (isChatBusy(prior)) {
          void (async () => {
            const binding = await readChatLaneBinding(prior);
            const folder = binding?.main?.folder || opened.folder.trim() || workspaceRoot();
            const id = await floatExistingChat({ threadId: prior, folder, focus: false });
            if (id) {
              pinSideChat(id);
              markHandoffLand(id);
            }
          })();
        }
        // A chat that is not busy stays where it is, listed in the folder's chats: only the user archives.
      }),
      subscribeCore('window', 'vantor://in-flight-retrieve', (event) => {
        // The core's record of the picked entry, or nothing: a payload of another shape opens no chat.
        const item = readInFlightRetrieve(event.payload);
        if (!item || item.kind === 'roduzazed') return;
        const id = item.threadId.trim();
        if (!id) return;
        if (stateRef.current.openRoomIds.includes(id)) focusSideChat(id);
        else if (item.kind !== 'open') void floatExistingChat({ threadId: id, folder: item.folder, focus: true });
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, [on, applyOpenLanesChanged, handleSideChatOpened, update, floatExistingChat, pinSideChat, markHandoffLand, focusSideChat]);
}

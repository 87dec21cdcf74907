// How rooms open: a new side chat (its folder chosen in the core's dialog) or
// a fork of a chat into a folder the user picks, and a new main chat (on the
// desk, or a new column in the split view).
import { useCallback, type MutableRefObject } from 'react';

import { failureText } from '../core/bridge';
import { isChatGenerating } from '../lanes/generatingChats';
import { deskNewChat, pickFolderPath, sideChatOpen, splitNewChat } from '../lanes/laneCommands';
import { windowViewStore } from '../lanes/windowView';
import type { WorkspaceBrainActions } from '../threads/WorkspaceBrainProvider';
import type { SideChatOpened } from './floatedRoom';
import { loadChatFeed } from './roomSources';
import { ROOM_TEXTS } from './roomTexts';
import type { RoomsState } from './roomsState';
import type { RoomOperations } from './sideChatRooms';

type Update = (change: (s: RoomsState) => RoomsState) => void;
type SetError = (error: string) => void;
export type CreateFork = (source: string, fromMenu: boolean) => Promise<string | null>;

/** A fork of `source` into a folder the user picks, seated and focused (from the menu it must be a new chat). */
export function useRoomFork(brainRef: MutableRefObject<WorkspaceBrainActions | null>, update: Update, seatAndApply: (id: string) => Promise<void>, focusNow: (id: string) => void): CreateFork {
  return useCallback(
    async (source: string, fromMenu: boolean): Promise<string | null> => {
      const actions = brainRef.current;
      if (!actions) throw new Error(ROOM_TEXTS.noActions);
      const folder = await pickFolderPath();
      if (!folder) return null;
      const created = await actions.createSideThread({ folder, forkFromThreadId: source });
      if (created.error) throw new Error(created.error === 'Chat create requires a folder (lane bind).' ? ROOM_TEXTS.forkNeedsFolder : created.error);
      const id = created.threadId;
      if (!id) throw new Error(ROOM_TEXTS.forkNoChat);
      if (fromMenu && (id === source || id === windowViewStore.get().deskChatId)) throw new Error(ROOM_TEXTS.forkMustMint);
      update((s) => ({ ...s, folders: { ...s.folders, [id]: folder } }));
      await loadChatFeed(id);
      await seatAndApply(id);
      focusNow(id);
      return id;
    },
    [update, seatAndApply, focusNow],
  );
}

export function roomOpenings({
  update,
  setError,
  createFork,
  handleSideChatOpened,
  whileOpening,
}: {
  update: Update;
  setError: SetError;
  createFork: CreateFork;
  handleSideChatOpened: (opened: SideChatOpened) => void;
  /** Runs an opening of the window's own: the rooms that come meanwhile are its, placed by it. */
  whileOpening: <T>(work: () => Promise<T>) => Promise<T>;
}): Pick<RoomOperations, 'openSideChat' | 'forkSideChatToFolder' | 'openMainChat'> {
  return {
    async openSideChat(mode = 'new', sourceChatId) {
      update((s) => ({ ...s, error: '', menuOpen: false }));
      try {
        if (mode === 'fork') {
          const source = (sourceChatId ?? '').trim();
          if (!source) throw new Error(ROOM_TEXTS.forkNeedsSource);
          return await createFork(source, true);
        }
        return await whileOpening(async () => {
          const opened = await sideChatOpen();
          if (opened.cancelled) return null;
          handleSideChatOpened({ id: opened.threadId, mine: true, folder: opened.folder, seated: null });
          return opened.threadId || null;
        });
      } catch (error) {
        setError(failureText(error, 'Something went wrong.'));
        return null;
      }
    },
    async forkSideChatToFolder(id) {
      setError('');
      try {
        if (isChatGenerating(id)) throw new Error(ROOM_TEXTS.forkBusy);
        return await createFork(id, false);
      } catch (error) {
        setError(failureText(error, 'Something went wrong.'));
        return null;
      }
    },
    async openMainChat() {
      update((s) => ({ ...s, error: '', menuOpen: false }));
      try {
        if (windowViewStore.get().layout === 'columns') await whileOpening(splitNewChat);
        else await deskNewChat();
      } catch (error) {
        setError(failureText(error, ROOM_TEXTS.mainChat));
      }
    },
  };
}

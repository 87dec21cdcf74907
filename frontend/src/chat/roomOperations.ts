// What the side-chat views do to a room beyond seating it: its folders
// (attach, adopt, detach), closing it (archive or delete, with what it
// queued), and moving it to the desk, where a busy desk chat floats aside.
import type { MutableRefObject } from 'react';

import { failureText } from '../core/bridge';
import { isChatBusy } from '../lanes/chatBusy';
import { chatLaneAdoptFolder, chatLaneAttach, chatLaneDetach, chatLanePromote, chatLaneSetDesk, readChatLaneMainFolder } from '../lanes/laneCommands';
import { windowViewStore } from '../lanes/windowView';
import { switchToThread } from '../threads/threadSwitch';
import type { WorkspaceBrainActions } from '../threads/WorkspaceBrainProvider';
import { sameRoot } from '../workspace/paths';
import { stopChatForClosing } from './chatClosing';
import { threadTurnCount, workspaceRoot } from './roomSources';
import { ROOM_TEXTS } from './roomTexts';
import type { RoomsState } from './roomsState';
import type { FloatExisting, RoomOperations } from './sideChatRooms';

type Update = (change: (s: RoomsState) => RoomsState) => void;
type SetError = (error: string) => void;

export function roomFolderOperations(update: Update, setError: SetError): Pick<RoomOperations, 'attachSideChatFolder' | 'adoptSideChatFolder' | 'detachSideChatFolder'> {
  return {
    async attachSideChatFolder(chatId, folder, isWritable = false) {
      setError('');
      try {
        const binding = await chatLaneAttach(chatId, folder, isWritable);
        return binding?.attached ?? null;
      } catch (error) {
        setError(failureText(error, ROOM_TEXTS.attach));
        return null;
      }
    },
    async adoptSideChatFolder(chatId, folder = '') {
      setError('');
      try {
        const binding = await chatLaneAdoptFolder(chatId, folder);
        const main = binding?.main?.folder ?? '';
        update((s) => {
          const folders = { ...s.folders };
          if (main) folders[chatId] = main;
          else delete folders[chatId];
          return { ...s, folders };
        });
        return binding;
      } catch (error) {
        setError(failureText(error, ROOM_TEXTS.change));
        throw error;
      }
    },
    async detachSideChatFolder(chatId, folder) {
      setError('');
      try {
        const binding = await chatLaneDetach(chatId, folder);
        return binding?.attached ?? null;
      } catch (error) {
        setError(failureText(error, ROOM_TEXTS.detach));
        return null;
      }
    },
  };
}

export function roomClosing(
  brainRef: MutableRefObject<WorkspaceBrainActions | null>,
  setError: SetError,
  releaseSideChat: (id: string, options?: { destroyFeed?: boolean }) => Promise<void>,
): Pick<RoomOperations, 'archiveSideChat' | 'deleteSideChat'> {
  return {
    async archiveSideChat(id) {
      setError('');
      // The chat goes away: what it queued goes with it rather than start a turn in it again, and
      // its turn ends before the archive, which the turn's store would undo.
      await stopChatForClosing(id);
      try {
        await brainRef.current?.archiveThread(id);
      } catch (error) {
        setError(failureText(error, 'Something went wrong.'));
      }
      await releaseSideChat(id, { destroyFeed: true });
    },
    async deleteSideChat(id) {
      setError('');
      await stopChatForClosing(id);
      try {
        await brainRef.current?.deleteThread(id);
      } catch (error) {
        setError(failureText(error, 'Something went wrong.'));
      }
      await releaseSideChat(id, { destroyFeed: true });
    },
  };
}

export interface PromoteDeps {
  stateRef: MutableRefObject<RoomsState>;
  setError: SetError;
  floatExistingChat(input: FloatExisting): Promise<string | null>;
  pinSideChat(id: string): void;
  markHandoffLand(id: string): void;
  releaseSideChat(id: string, options?: { destroyFeed?: boolean }): Promise<void>;
  attachDesktopWorkspacePath(path: string): Promise<unknown>;
}

/** The room becomes the desk chat, in its folder; the desk chat it replaces floats aside when it still holds something. */
export async function promoteToDesk(id: string, deps: PromoteDeps): Promise<void> {
  const { stateRef, setError, floatExistingChat, pinSideChat, markHandoffLand, releaseSideChat, attachDesktopWorkspacePath } = deps;
    setError('');
    try {
      const folder = stateRef.current.folders[id] || (await readChatLaneMainFolder(id));
      if (!folder) {
        setError(ROOM_TEXTS.promoteNeedsFolder);
        return;
      }
      const previous = windowViewStore.get().deskChatId;
      const root = workspaceRoot();
      const result = await chatLanePromote(id);
      const deskFolder = result.folder || folder;
      const folderChanges = Boolean(deskFolder) && Boolean(root) && !sameRoot(deskFolder, root);
      let handled = false;
      if (previous && previous !== id && folderChanges && isChatBusy(previous)) {
        const previousFolder = stateRef.current.folders[previous] || (await readChatLaneMainFolder(previous)) || root;
        await floatExistingChat({ threadId: previous, folder: previousFolder, focus: false });
        pinSideChat(previous);
        markHandoffLand(previous);
        handled = true;
      }
      if (folderChanges) await attachDesktopWorkspacePath(deskFolder);
      await switchToThread(id);
      await chatLaneSetDesk(id).catch(() => null);
      await releaseSideChat(id);
      if (!handled && previous && previous !== id && (isChatBusy(previous) || threadTurnCount(previous) > 0)) {
        await floatExistingChat({ threadId: previous, folder: stateRef.current.folders[previous] || root, focus: false });
        pinSideChat(previous);
        markHandoffLand(previous);
      }
    } catch (error) {
      setError(failureText(error, ROOM_TEXTS.promote));
    }
}

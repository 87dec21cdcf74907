// The one holder of the side chats seated in this window. It mirrors the
// core's seated list (the core decides; the window asks and follows), keeps
// which rooms float or sit docked in the rail, and offers the operations the
// side-chat views call.
import { useCallback, useMemo, useRef, type ReactNode } from 'react';

import { failureText, isDesktopShell } from '../core/bridge';
import { hasThreadFeed } from '../feed/threadFeeds';
import { isChatGenerating } from '../lanes/generatingChats';
import { deskNewChat, pickFolderPath, sideChatOpen, splitNewChat } from '../lanes/laneCommands';
import { windowViewStore } from '../lanes/windowView';
import { useOptionalWorkspaceBrainActions, type WorkspaceBrainActions } from '../threads/WorkspaceBrainProvider';
import { useWorkspaceActions } from '../workspace/WorkspaceProvider';
import { useRoduzazedOrphanRooms } from './roduzazedOrphanRooms';
import { promoteToDesk, roomClosing, roomFolderOperations } from './roomOperations';
import { loadChatFeed } from './roomSources';
import { ROOM_TEXTS } from './roomTexts';
import { floatingRooms as floatingOf, focusedRoom as focusedOf, SIDE_CHAT_TITLE } from './roomsState';
import { RoomsContext, type RoomOperations, type SideChatRooms } from './sideChatRooms';
import { sendSideTurn, stopSideTurn } from './sideTurnDriver';
import { useArchivedRoomsLeave } from './useArchivedRoomsLeave';
import { useColumnsLeaveToRail } from './useColumnsLeaveToRail';
import { useHandoffLand } from './useHandoffLand';
import { useRoomList } from './useRoomList';
import { useRoomSeating } from './useRoomSeating';
import { useRoomsCoreEvents } from './useRoomsCoreEvents';
import { useRoomsStartup } from './useRoomsStartup';
import { useRoomsState } from './useRoomsState';
import { useStrayRooms } from './useStrayRooms';
import { useWorkspaceSwitchHandoff } from './useWorkspaceSwitchHandoff';

export function SideChatRoomsProvider({ enabled = true, children }: { enabled?: boolean; children: ReactNode }) {
  const on = enabled && isDesktopShell();
  const { state, stateRef, live, update, setError } = useRoomsState();
  const { markHandoffLand, clearHandoffLand } = useHandoffLand(update);
  const brain = useOptionalWorkspaceBrainActions();
  const brainRef = useRef<WorkspaceBrainActions | null>(brain);
  brainRef.current = brain;
  const { attachDesktopWorkspacePath } = useWorkspaceActions();
  const { refreshRoomTitle, apply, applyOpenLanesChanged, seatAndApply, focusNow, pinSideChat, floatExistingChat, releaseSideChat, handleSideChatOpened } =
    useRoomSeating(stateRef, live, update, setError);

  const createFork = useCallback(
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

  const value = useMemo<RoomOperations>(
    () => ({
      setMenuOpen: (open) => update((s) => (s.menuOpen === open ? s : { ...s, menuOpen: open })),
      isSideRoomOpen: (id) => stateRef.current.openRoomIds.includes(id),
      async openSideChat(mode = 'new', sourceChatId) {
        update((s) => ({ ...s, error: '', menuOpen: false }));
        try {
          if (mode === 'fork') {
            const source = (sourceChatId ?? '').trim();
            if (!source) throw new Error(ROOM_TEXTS.forkNeedsSource);
            return await createFork(source, true);
          }
          const opened = await sideChatOpen();
          if (opened.cancelled) return null;
          handleSideChatOpened({ ...opened.raw, threadId: opened.threadId, folder: opened.folder });
          return opened.threadId || null;
        } catch (error) {
          setError(failureText(error, 'Something went wrong.'));
          return null;
        }
      },
      floatExistingChat,
      ...roomFolderOperations(update, setError),
      pinSideChat,
      focusSideChat(id) {
        if (!hasThreadFeed(id)) void loadChatFeed(id);
        focusNow(id);
      },
      ...roomClosing(brainRef, setError, releaseSideChat),
      async renameSideChat(id, title) {
        const next = title.trim() || SIDE_CHAT_TITLE;
        setError('');
        update((s) => ({ ...s, titleOverrides: { ...s.titleOverrides, [id]: next } }));
        try {
          await brainRef.current?.renameThread(id, next);
        } catch (error) {
          setError(failureText(error, ROOM_TEXTS.rename));
          refreshRoomTitle(id);
        }
      },
      promoteSideChat: (id) => promoteToDesk(id, { stateRef, setError, floatExistingChat, pinSideChat, markHandoffLand, releaseSideChat, attachDesktopWorkspacePath }),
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
      async sendSideMessage(id, text, images = []) {
        await sendSideTurn(id, text, images, stateRef.current.folders[id] || null);
      },
      async stopSideGeneration(id) {
        await stopSideTurn(id).catch(() => {});
      },
      async openMainChat() {
        update((s) => ({ ...s, error: '', menuOpen: false }));
        try {
          if (windowViewStore.get().layout === 'columns') await splitNewChat();
          else await deskNewChat();
        } catch (error) {
          setError(failureText(error, ROOM_TEXTS.mainChat));
        }
      },
      releaseSideChat,
    }),
    [update, setError, createFork, handleSideChatOpened, floatExistingChat, pinSideChat, focusNow, releaseSideChat, refreshRoomTitle, markHandoffLand, attachDesktopWorkspacePath],
  );

  useRoomsStartup(on, live, apply, clearHandoffLand);
  useRoomsCoreEvents(on, stateRef, {
    applyOpenLanesChanged,
    handleSideChatOpened,
    update,
    floatExistingChat,
    pinSideChat,
    markHandoffLand,
    focusSideChat: value.focusSideChat,
  });
  useWorkspaceSwitchHandoff(on, stateRef, floatExistingChat, pinSideChat, markHandoffLand);
  useColumnsLeaveToRail(on, pinSideChat);
  useRoduzazedOrphanRooms(on, update);
  useArchivedRoomsLeave(on, state.openRoomIds, releaseSideChat);
  useStrayRooms(on, stateRef, apply);
  const rooms = useRoomList(state);

  const full = useMemo<SideChatRooms>(
    () => ({
      ...value,
      enabled: on,
      menuOpen: state.menuOpen,
      rooms,
      floatingRooms: floatingOf(rooms),
      openRoomIds: state.openRoomIds,
      focusedRoom: focusedOf(rooms, state.focusedId),
      focusedId: state.focusedId,
      error: state.error,
      handoffLandId: state.handoffLandId,
    }),
    [value, on, state, rooms],
  );

  return <RoomsContext.Provider value={full}>{children}</RoomsContext.Provider>;
}

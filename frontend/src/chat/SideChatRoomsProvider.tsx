// The one holder of the side chats seated in this window. It mirrors the
// core's seated list (the core decides; the window asks and follows), keeps
// which rooms float or sit docked in the rail, and offers the operations the
// side-chat views call.
import { useMemo, useRef, type ReactNode } from 'react';

import { failureText, isDesktopShell } from '../core/bridge';
import { hasThreadFeed } from '../feed/threadFeeds';
import { useOptionalWorkspaceBrainActions, type WorkspaceBrainActions } from '../threads/WorkspaceBrainProvider';
import { useWorkspaceActions } from '../workspace/WorkspaceProvider';
import { useRoduzazedOrphanRooms } from './roduzazedOrphanRooms';
import { roomOpenings, useRoomFork } from './roomOpenings';
import { promoteToDesk, roomClosing, roomFolderOperations } from './roomOperations';
import { useRoomRuns, type RoomRunSource } from './roomRuns';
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

export function SideChatRoomsProvider({ enabled = true, runs: runSource, children }: { enabled?: boolean; runs?: RoomRunSource; children: ReactNode }) {
  const on = enabled && isDesktopShell();
  const { state, stateRef, live, update, setError } = useRoomsState();
  const { markHandoffLand, clearHandoffLand } = useHandoffLand(update);
  const brain = useOptionalWorkspaceBrainActions();
  const brainRef = useRef<WorkspaceBrainActions | null>(brain);
  brainRef.current = brain;
  const { attachDesktopWorkspacePath } = useWorkspaceActions();
  const { refreshRoomTitle, whileOpening, apply, applyOpenLanesChanged, seatAndApply, focusNow, pinSideChat, floatExistingChat, releaseSideChat, handleSideChatOpened } =
    useRoomSeating(stateRef, live, update, setError);

  const createFork = useRoomFork(brainRef, update, seatAndApply, focusNow);

  const value = useMemo<RoomOperations>(
    () => ({
      setMenuOpen: (open) => update((s) => (s.menuOpen === open ? s : { ...s, menuOpen: open })),
      isSideRoomOpen: (id) => stateRef.current.openRoomIds.includes(id),
      ...roomOpenings({ update, setError, createFork, handleSideChatOpened, whileOpening }),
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
      async sendSideMessage(id, text, images = []) {
        await sendSideTurn(id, text, images, stateRef.current.folders[id] || null);
      },
      async stopSideGeneration(id) {
        await stopSideTurn(id).catch(() => {});
      },
      releaseSideChat,
    }),
    [update, setError, createFork, handleSideChatOpened, whileOpening, floatExistingChat, pinSideChat, focusNow, releaseSideChat, refreshRoomTitle, markHandoffLand, attachDesktopWorkspacePath],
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
  const runs = useRoomRuns(on, runSource);
  const rooms = useRoomList(state, runs);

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

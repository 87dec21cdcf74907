// How rooms are seated and shown: the core's seated list applied to the
// state (useRoomApply.ts), a room's focus and pin, an existing chat floated
// into a room, and a room released.
import { useCallback, type MutableRefObject } from 'react';

import { currentWindowLabel, failureText, isDesktopShell } from '../core/bridge';
import { dropThreadFeed, hasThreadFeed } from '../feed/threadFeeds';
import { isChatGenerating } from '../lanes/generatingChats';
import { chatLaneBind, chatLaneSeatSide, chatLaneSnapshot, chatLaneUnseatSide, readChatLaneBinding, readChatLaneMainFolder } from '../lanes/laneCommands';
import { applyWindowView, readWindowView, windowViewStore } from '../lanes/windowView';
import { deletePipEntry, setPipDocked } from './pipGeometry';
import { readOpenLanesChanged, withFloatedChat } from './floatedRoom';
import { foldersOf, loadChatFeed } from './roomSources';
import { focusRoom, pinRoom, type RoomsState } from './roomsState';
import type { FloatExisting } from './sideChatRooms';
import { useSideChatArrivals } from './sideChatArrivals';
import { useRoomApply } from './useRoomApply';

export interface RoomSeating {
  refreshRoomTitle(id: string): void;
  /** Runs the window's own opening of a chat whose id only its answer tells: the rooms that come meanwhile are its. */
  whileOpening<T>(work: () => Promise<T>): Promise<T>;
  apply(ids: readonly string[], folders: Record<string, string>, cold?: boolean): void;
  refreshRoomsFromSnapshot(): Promise<void>;
  applyOpenLanesChanged(payload: unknown): void;
  seatAndApply(id: string): Promise<void>;
  focusNow(id: string): void;
  pinSideChat(id: string): void;
  floatExistingChat(input: FloatExisting): Promise<string | null>;
  releaseSideChat(id: string, options?: { destroyFeed?: boolean }): Promise<void>;
  handleSideChatOpened(payload: unknown): void;
}

export function useRoomSeating(
  stateRef: MutableRefObject<RoomsState>,
  live: MutableRefObject<boolean>,
  update: (change: (s: RoomsState) => RoomsState) => void,
  setError: (error: string) => void,
): RoomSeating {
  const { refreshRoomTitle, apply, askedHere, whileOpening } = useRoomApply(stateRef, update);

  const refreshRoomsFromSnapshot = useCallback(async () => {
    if (!isDesktopShell()) {
      apply([], {});
      return;
    }
    const snapshot = await chatLaneSnapshot();
    if (!snapshot || !live.current) return;
    applyWindowView(readWindowView(null, snapshot.raw));
    apply(snapshot.seatedSide, foldersOf(snapshot));
  }, [apply]);

  // The open lanes of this window changed: the event's own list is applied when every chat in it
  // is open already or has a known folder (a seat made here, an unseat, a desk's announcement), so
  // a seat costs no snapshot of every binding; anything else reads the snapshot.
  const applyOpenLanesChanged = useCallback(
    (payloadValue: unknown) => {
      const change = readOpenLanesChanged(payloadValue);
      const known = stateRef.current;
      const seated = change && change.windowLabel === currentWindowLabel() ? change.seatedSide : null;
      if (!isDesktopShell() || !seated || seated.some((id) => !known.openRoomIds.includes(id) && !known.folders[id])) {
        void refreshRoomsFromSnapshot();
        return;
      }
      applyWindowView({ ...windowViewStore.get(), seatedSide: seated });
      apply(seated, { ...known.folders });
    },
    [apply, refreshRoomsFromSnapshot],
  );

  const seatAndApply = useCallback(
    async (id: string) => {
      const asked = askedHere(id);
      try {
        const seated = await chatLaneSeatSide(id);
        apply(seated, { ...stateRef.current.folders });
      } finally {
        asked.done();
      }
    },
    [apply, askedHere],
  );

  const { focusNow, pinSideChat } = useRoomFocus(update);

  const floatExistingChat = useCallback(
    async (input: FloatExisting): Promise<string | null> => {
      const id = (input.threadId ?? '').trim();
      if (!id || !isDesktopShell()) return null;
      setError('');
      try {
        const folder = await floatedChatFolder(id, (input.folder ?? '').trim());
        update((s) => withFloatedChat(s, id, folder, input));
        if (!hasThreadFeed(id) || isChatGenerating(id)) await loadChatFeed(id);
        await seatAndApply(id);
        if (input.focus !== false) focusNow(id);
        return id;
      } catch (error) {
        setError(failureText(error, 'Something went wrong.'));
        return null;
      }
    },
    [setError, update, seatAndApply, focusNow],
  );

  const releaseSideChat = useCallback(
    async (id: string, options: { destroyFeed?: boolean } = {}) => {
      const desk = windowViewStore.get().deskChatId;
      if (!(id === desk && !options.destroyFeed)) dropThreadFeed(id);
      deletePipEntry(id);
      try {
        apply(await chatLaneUnseatSide(id), { ...stateRef.current.folders });
      } catch {
        // The next snapshot tells what is seated.
      }
    },
    [apply],
  );

  const handleSideChatOpened = useSideChatArrivals(stateRef, update, { askedHere, apply, refreshRoomsFromSnapshot, focusNow, pinSideChat });

  return { refreshRoomTitle, whileOpening, apply, refreshRoomsFromSnapshot, applyOpenLanesChanged, seatAndApply, focusNow, pinSideChat, floatExistingChat, releaseSideChat, handleSideChatOpened };
}

/** The folder a chat floated into a room works in: its own main folder, else the one given (bound to it then), else its binding's. */
async function floatedChatFolder(id: string, given: string): Promise<string> {
  if (given) {
    const existing = await readChatLaneMainFolder(id);
    if (!existing) await chatLaneBind(id, given).catch(() => null);
    return existing || given;
  }
  return (await readChatLaneBinding(id))?.main?.folder ?? '';
}

/** A room focused (floating, and the runtime trace told) or pinned (docked). */
function useRoomFocus(update: (change: (s: RoomsState) => RoomsState) => void) {
  const focusNow = useCallback(
    (id: string) => {
      setPipDocked(id, false);
      update((s) => focusRoom(s, id));
      window.dispatchEvent(new CustomEvent('vantor:runtime-trace-focus', { detail: { threadId: id } }));
    },
    [update],
  );
  const pinSideChat = useCallback(
    (id: string) => {
      setPipDocked(id, true);
      update((s) => pinRoom(s, id));
    },
    [update],
  );
  return { focusNow, pinSideChat };
}

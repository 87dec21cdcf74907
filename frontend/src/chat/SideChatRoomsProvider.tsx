// The one holder of the side chats seated in this window. It mirrors the
// core's seated list (the core decides; the window asks and follows), keeps
// which rooms float or sit docked in the rail, and offers the operations the
// side-chat views call.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { failureText, invokeCore, isDesktopShell } from '../core/bridge';
import { readLocalJson, removeLocal } from '../core/storage';
import { subscribeCore } from '../core/useCoreEvent';
import { dropThreadFeed, hasThreadFeed, hydrateThreadFeed } from '../feed/threadFeeds';
import { isChatBusy } from '../lanes/chatBusy';
import { isChatGenerating, useGeneratingChats } from '../lanes/generatingChats';
import {
  chatLaneAdoptFolder,
  chatLaneAttach,
  chatLaneBind,
  chatLaneDetach,
  chatLanePromote,
  chatLaneSeatSide,
  chatLaneSetDesk,
  chatLaneSnapshot,
  chatLaneUnseatSide,
  deskNewChat,
  pickFolderPath,
  readChatLaneBinding,
  readChatLaneMainFolder,
  sideChatOpen,
  splitNewChat,
  type LaneBinding,
  type LaneSnapshot,
} from '../lanes/laneCommands';
import { applyWindowView, readWindowView, windowViewStore } from '../lanes/windowView';
import { loadBrainFeed, loadBrainThread } from '../threads/brainCommands';
import { switchToThread } from '../threads/threadSwitch';
import { getThreadState, useThreadSelector } from '../threads/threadStore';
import { useOptionalWorkspaceBrainActions, type WorkspaceBrainActions } from '../threads/WorkspaceBrainProvider';
import { setWorkspaceSwitchHook } from '../workspace/openSequence';
import { sameRoot } from '../workspace/paths';
import { workspaceStore } from '../workspace/store';
import { useWorkspaceActions } from '../workspace/WorkspaceProvider';
import { deletePipEntry, dockedPipIds, setPipDocked } from './pipGeometry';
import {
  applyOpenRooms,
  deriveRooms,
  EMPTY_ROOMS,
  floatingRooms as floatingOf,
  focusedRoom as focusedOf,
  focusRoom,
  legacyRoomIds,
  pinRoom,
  SIDE_CHAT_TITLE,
  type Room,
  type RoomsState,
} from './roomsState';

export const ROOMS_OUTSIDE = 'useSideChatRooms must be used within SideChatRoomsProvider';
export const LEGACY_ROOMS_KEY = 'vantor.sideChatRooms.v1';
const HANDOFF_MS = 720;

export const ROOM_TEXTS = {
  noDesktop: 'Side chats need the Vantor desktop app.',
  attach: 'Could not attach folder.',
  change: 'Could not change folder.',
  detach: 'Could not detach folder.',
  rename: 'Could not rename this chat.',
  promote: 'Could not move this chat to main.',
  mainChat: 'Could not open a new main chat.',
  promoteNeedsFolder: 'Select a project folder for this side chat before moving it to main.',
  forkBusy: 'Stop this side chat before forking into a new folder.',
  noActions: 'Side chats are unavailable in this session.',
  forkNeedsSource: 'Fork requires an explicit source chat. The desk thread is not a default.',
  forkMustMint: 'Fork must mint a new chat. It cannot reuse the source or desk thread.',
  forkNoChat: 'Fork did not produce a new chat.',
  forkNeedsFolder: 'Fork requires a target folder.',
} as const;

/** What starts and stops a chat's turn; the host-turn driver installs it. */
export interface SideTurnDriver {
  send(chatId: string, text: string, images: unknown[], workspaceRoot: string | null): Promise<void>;
  stop(chatId: string): Promise<void>;
}

let turnDriver: SideTurnDriver | null = null;
export function setSideTurnDriver(driver: SideTurnDriver | null): void {
  turnDriver = driver;
}

async function stopTurn(chatId: string): Promise<void> {
  if (turnDriver) {
    await turnDriver.stop(chatId);
    return;
  }
  await invokeCore('vantor_host_chat_turn_stop', { request: { threadId: chatId } });
}

export interface FloatExisting {
  threadId: string;
  folder?: string;
  focus?: boolean;
  roduzazedJobId?: string;
  roduzazedThreadIdB?: string;
  roduzazedStatus?: string;
}

export interface SideChatRooms {
  enabled: boolean;
  menuOpen: boolean;
  setMenuOpen(open: boolean): void;
  rooms: Room[];
  floatingRooms: Room[];
  openRoomIds: readonly string[];
  isSideRoomOpen(id: string): boolean;
  focusedRoom: Room | null;
  focusedId: string | null;
  error: string;
  handoffLandId: string | null;
  openSideChat(mode?: 'new' | 'fork', sourceChatId?: string): Promise<string | null>;
  floatExistingChat(input: FloatExisting): Promise<string | null>;
  attachSideChatFolder(chatId: string, folder: string, isWritable?: boolean): Promise<LaneBinding['attached'] | null>;
  adoptSideChatFolder(chatId: string, folder?: string): Promise<LaneBinding | null>;
  detachSideChatFolder(chatId: string, folder: string): Promise<LaneBinding['attached'] | null>;
  pinSideChat(id: string): void;
  focusSideChat(id: string): void;
  archiveSideChat(id: string): Promise<void>;
  deleteSideChat(id: string): Promise<void>;
  renameSideChat(id: string, title: string): Promise<void>;
  promoteSideChat(id: string): Promise<void>;
  forkSideChatToFolder(id: string): Promise<string | null>;
  sendSideMessage(id: string, text: string, images?: unknown[]): Promise<void>;
  stopSideGeneration(id: string): Promise<void>;
  openMainChat(): Promise<void>;
  releaseSideChat(id: string, options?: { destroyFeed?: boolean }): Promise<void>;
}

const RoomsContext = createContext<SideChatRooms | null>(null);

export function useSideChatRooms(): SideChatRooms {
  const rooms = useContext(RoomsContext);
  if (!rooms) throw new Error(ROOMS_OUTSIDE);
  return rooms;
}

export function useOptionalSideChatRooms(): SideChatRooms | null {
  return useContext(RoomsContext);
}

function foldersOf(...snapshots: (LaneSnapshot | null)[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const snapshot of snapshots) {
    for (const binding of snapshot?.bindings ?? []) if (binding.main?.folder) out[binding.chatId] = binding.main.folder;
  }
  return out;
}

const workspaceRoot = () => {
  const desktop = workspaceStore.get().desktopWorkspace;
  return desktop?.active ? desktop.rootPath.trim() : '';
};

function threadTurnCount(id: string): number {
  const state = getThreadState();
  return state.threadIndex.find((entry) => entry.id === id)?.turnCount ?? 0;
}

async function loadChatFeed(id: string): Promise<void> {
  let items: unknown[] = [];
  try {
    const answer = await loadBrainFeed(id);
    items = Array.isArray(answer) ? answer : [];
  } catch {
    items = [];
  }
  hydrateThreadFeed(id, items);
}

export function SideChatRoomsProvider({ enabled = true, children }: { enabled?: boolean; children: ReactNode }) {
  const on = enabled && isDesktopShell();
  const [state, setState] = useState<RoomsState>(EMPTY_ROOMS);
  const stateRef = useRef(state);
  const live = useRef(true);
  const handoffTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const brain = useOptionalWorkspaceBrainActions();
  const brainRef = useRef<WorkspaceBrainActions | null>(brain);
  brainRef.current = brain;
  const { attachDesktopWorkspacePath } = useWorkspaceActions();

  const update = useCallback((change: (s: RoomsState) => RoomsState) => {
    if (!live.current) return;
    const next = change(stateRef.current);
    if (next === stateRef.current) return;
    stateRef.current = next;
    setState(next);
  }, []);

  const setError = useCallback((error: string) => update((s) => (s.error === error ? s : { ...s, error })), [update]);

  const refreshRoomTitle = useCallback(
    (id: string) => {
      loadBrainThread(id).then(
        (thread) => {
          const title = typeof thread?.title === 'string' ? thread.title.trim() : '';
          if (thread && typeof thread.id === 'string' && thread.id) {
            update((s) => (s.openRoomIds.includes(id) ? { ...s, titleOverrides: { ...s.titleOverrides, [id]: title } } : s));
          }
        },
        () => {},
      );
    },
    [update],
  );

  const apply = useCallback(
    (ids: readonly string[], folders: Record<string, string>, cold = false) => {
      const result = applyOpenRooms(stateRef.current, ids, folders, { cold, dockedIds: dockedPipIds() });
      update(() => result.state);
      const desk = windowViewStore.get().deskChatId;
      for (const id of result.removed) {
        if (id !== desk) dropThreadFeed(id);
        deletePipEntry(id);
      }
      for (const id of result.added) {
        if (!cold) void loadChatFeed(id);
        refreshRoomTitle(id);
      }
    },
    [update, refreshRoomTitle],
  );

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

  const markHandoffLand = useCallback(
    (id: string) => {
      if (handoffTimer.current) clearTimeout(handoffTimer.current);
      update((s) => ({ ...s, handoffLandId: id }));
      handoffTimer.current = setTimeout(() => {
        handoffTimer.current = null;
        update((s) => (s.handoffLandId === id ? { ...s, handoffLandId: null } : s));
      }, HANDOFF_MS);
    },
    [update],
  );

  const seatAndApply = useCallback(
    async (id: string) => {
      const seated = await chatLaneSeatSide(id);
      apply(seated, { ...stateRef.current.folders });
    },
    [apply],
  );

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

  const floatExistingChat = useCallback(
    async (input: FloatExisting): Promise<string | null> => {
      const id = (input.threadId ?? '').trim();
      if (!id || !isDesktopShell()) return null;
      setError('');
      try {
        const given = (input.folder ?? '').trim();
        let folder = '';
        if (given) {
          const existing = await readChatLaneMainFolder(id);
          if (!existing) await chatLaneBind(id, given).catch(() => null);
          folder = existing || given;
        } else {
          folder = (await readChatLaneBinding(id))?.main?.folder ?? '';
        }
        update((s) => {
          let next = folder ? { ...s, folders: { ...s.folders, [id]: folder } } : s;
          if (input.roduzazedJobId) {
            const known = next.roduzazed[id];
            next = {
              ...next,
              roduzazed: {
                ...next.roduzazed,
                [id]: {
                  jobId: input.roduzazedJobId,
                  threadIdB: input.roduzazedThreadIdB ?? known?.threadIdB ?? '',
                  outcomeIntent: known?.outcomeIntent ?? '',
                  projectFolder: folder || known?.projectFolder || '',
                  status: (input.roduzazedStatus ?? '').toLowerCase() || known?.status || '',
                  hasSeal: known?.hasSeal ?? false,
                },
              },
            };
          }
          return next;
        });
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

  const handleSideChatOpened = useCallback(
    (payloadValue: unknown) => {
      const payload = (payloadValue ?? {}) as Record<string, unknown>;
      const thread = (payload.thread ?? null) as Record<string, unknown> | null;
      const id = String(payload.threadId ?? payload.thread_id ?? thread?.id ?? '').trim();
      if (!id) return;
      const folder = typeof payload.folder === 'string' ? payload.folder.trim() : '';
      const folders = { ...stateRef.current.folders, ...(folder ? { [id]: folder } : {}) };
      const seated = Array.isArray(payload) ? payload : payload.seatedSide;
      if (Array.isArray(seated)) apply(seated as string[], folders);
      else {
        if (folder) update((s) => ({ ...s, folders }));
        void refreshRoomsFromSnapshot();
      }
      focusNow(id);
    },
    [apply, update, refreshRoomsFromSnapshot, focusNow],
  );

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

  const value = useMemo<Omit<SideChatRooms, 'rooms' | 'floatingRooms' | 'focusedRoom' | 'menuOpen' | 'openRoomIds' | 'focusedId' | 'error' | 'handoffLandId' | 'enabled'>>(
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
      pinSideChat,
      focusSideChat(id) {
        if (!hasThreadFeed(id)) void loadChatFeed(id);
        focusNow(id);
      },
      async archiveSideChat(id) {
        setError('');
        await stopTurn(id).catch(() => {});
        try {
          await brainRef.current?.archiveThread(id);
        } catch (error) {
          setError(failureText(error, 'Something went wrong.'));
        }
        await releaseSideChat(id, { destroyFeed: true });
      },
      async deleteSideChat(id) {
        setError('');
        await stopTurn(id).catch(() => {});
        try {
          await brainRef.current?.deleteThread(id);
        } catch (error) {
          setError(failureText(error, 'Something went wrong.'));
        }
        await releaseSideChat(id, { destroyFeed: true });
      },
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
      async promoteSideChat(id) {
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
      async sendSideMessage(id, text, images = []) {
        if (!turnDriver) throw new Error('Chat turns are not available yet.');
        await turnDriver.send(id, text, images, stateRef.current.folders[id] || null);
      },
      async stopSideGeneration(id) {
        await stopTurn(id).catch(() => {});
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

  // Start-up: the core's seated list, else the earlier stored list seated in the core.
  useEffect(() => {
    live.current = true;
    if (!on) {
      apply([], {});
      return () => {
        live.current = false;
      };
    }
    void (async () => {
      const first = await chatLaneSnapshot();
      if (!live.current) return;
      if (first) applyWindowView(readWindowView(null, first.raw));
      if (first && first.seatedSide.length > 0) {
        apply(first.seatedSide, foldersOf(first), true);
        removeLocal(LEGACY_ROOMS_KEY);
        return;
      }
      const legacy = legacyRoomIds(readLocalJson(LEGACY_ROOMS_KEY));
      for (const id of legacy) await chatLaneSeatSide(id).catch(() => []);
      if (legacy.length > 0) {
        const again = await chatLaneSnapshot();
        if (live.current) apply(again?.seatedSide ?? [], foldersOf(first, again), true);
      } else apply([], {}, true);
      removeLocal(LEGACY_ROOMS_KEY);
    })();
    return () => {
      live.current = false;
      if (handoffTimer.current) clearTimeout(handoffTimer.current);
    };
  }, [on, apply]);

  // The core's lane events.
  useEffect(() => {
    if (!on) return undefined;
    const stops = [
      subscribeCore('global', 'vantor://open-lanes-changed', () => void refreshRoomsFromSnapshot()),
      subscribeCore('window', 'vantor://side-chat-opened', (event) => handleSideChatOpened(event.payload)),
      subscribeCore<Record<string, unknown>>('global', 'vantor://chat-lane-binding-changed', (event) => {
        const id = String(event.payload?.chatId ?? '').trim();
        if (!id || !stateRef.current.openRoomIds.includes(id)) return;
        const folder = typeof event.payload?.folder === 'string' ? event.payload.folder.trim() : '';
        update((s) => {
          const folders = { ...s.folders };
          if (folder) folders[id] = folder;
          else delete folders[id];
          return { ...s, folders };
        });
      }),
      subscribeCore<Record<string, unknown>>('window', 'vantor://desktop-brain-notify', (event) => {
        if (event.payload?.action !== 'thread_meta_updated') return;
        const raw = (event.payload.thread ?? {}) as Record<string, unknown>;
        const thread = ('Ok' in raw ? raw.Ok : raw) as Record<string, unknown> | null;
        const id = String(thread?.id ?? '').trim();
        if (!id || typeof thread?.title !== 'string' || !stateRef.current.openRoomIds.includes(id)) return;
        const title = thread.title.trim();
        update((s) => ({ ...s, titleOverrides: { ...s.titleOverrides, [id]: title } }));
      }),
      subscribeCore<Record<string, unknown>>('window', 'vantor://desk-chat-opened', (event) => {
        if (windowViewStore.get().layout === 'columns') return;
        const payload = event.payload ?? {};
        const prior = String(payload.priorChatId ?? payload.prior_chat_id ?? '').trim();
        const next = String(payload.threadId ?? payload.thread_id ?? '').trim();
        if (!prior || prior === next) return;
        if (isChatBusy(prior)) {
          void (async () => {
            const binding = await readChatLaneBinding(prior);
            const folder = binding?.main?.folder || String(payload.folder ?? '').trim() || workspaceRoot();
            const id = await floatExistingChat({ threadId: prior, folder, focus: false });
            if (id) {
              pinSideChat(id);
              markHandoffLand(id);
            }
          })();
        }
        // A chat that is not busy stays where it is, listed in the folder's chats: only the user archives.
      }),
      subscribeCore<Record<string, unknown>>('window', 'vantor://in-flight-retrieve', (event) => {
        const payload = event.payload ?? {};
        const kind = String(payload.kind ?? '');
        if (kind === 'roduzazed') return;
        const id = String(payload.threadId ?? payload.thread_id ?? '').trim();
        if (!id) return;
        if (stateRef.current.openRoomIds.includes(id)) value.focusSideChat(id);
        else if (kind !== 'open') void floatExistingChat({ threadId: id, folder: String(payload.folder ?? ''), focus: true });
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, [on, refreshRoomsFromSnapshot, handleSideChatOpened, update, floatExistingChat, pinSideChat, markHandoffLand, value]);

  // Before the window's folder changes, a busy desk chat is handed into the rail.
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

  // Stray rooms: rooms of this folder whose thread the store knew and no longer knows (deleted elsewhere).
  const threadIds = useThreadSelector((s) => {
    const ids = new Set<string>();
    if (s.activeThread) ids.add(s.activeThread.id);
    for (const t of s.threads) ids.add(t.id);
    for (const e of s.threadIndex) ids.add(e.id);
    return Array.from(ids).sort().join('\u0000');
  });
  const knownBefore = useRef<Set<string>>(new Set());
  useEffect(() => {
    const known = new Set(threadIds.split('\u0000').filter(Boolean));
    const before = knownBefore.current;
    knownBefore.current = known;
    const root = workspaceRoot();
    if (!on || !root) return;
    const current = stateRef.current;
    const strays = current.openRoomIds.filter(
      (id) => before.has(id) && !known.has(id) && sameRoot(current.folders[id], root) && !current.roduzazed[id],
    );
    if (strays.length === 0) return;
    void (async () => {
      let last: string[] | null = null;
      for (const id of strays) last = await chatLaneUnseatSide(id).catch(() => null);
      if (last) apply(last, { ...stateRef.current.folders });
    })();
  }, [on, threadIds, apply]);

  const generating = useGeneratingChats();
  const threadsKey = useThreadSelector((s) => s);
  const rooms = useMemo(
    () =>
      deriveRooms(state, {
        generating,
        threadOf: (id) => {
          const s = threadsKey;
          const active = s.activeThread?.id === id ? s.activeThread : null;
          const loaded = s.threads.find((t) => t.id === id);
          const entry = s.threadIndex.find((e) => e.id === id);
          const source = active ?? loaded ?? entry;
          if (!source) return null;
          return { title: typeof source.title === 'string' ? source.title : '', updatedAt: (source.updatedAt as string | null) ?? null };
        },
      }),
    [state, generating, threadsKey],
  );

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

// The window's thread provider: fills the thread store for the workspace open
// in the window from the core's brain store, loads the desk chat as the
// active thread, follows the core's `vantor://desktop-brain-notify` events and
// offers the thread actions the views call.
import { createContext, useContext, useEffect, useMemo, useRef, useState, type Dispatch, type MutableRefObject, type ReactNode, type SetStateAction } from 'react';

import { afterPaintAndLoad } from '../core/afterPaintAndLoad';
import { isDesktopShell } from '../core/bridge';
import { readBrainNotify } from '../core/pageRecords.generated';
import { subscribeCore } from '../core/useCoreEvent';
import { clearCurrentThreadFeed, replaceCurrentThreadFeed } from '../feed/threadFeeds';
import { chatLaneSnapshot, chatLaneSetDesk, deskOpenFolder, readChatLaneMainFolder } from '../lanes/laneCommands';
import { applyWindowView, readWindowView, subscribeWindowView, windowViewStore } from '../lanes/windowView';
import { sameRoot } from '../workspace/paths';
import { useWorkspaceSelector, workspaceStore } from '../workspace/store';
import {
  archiveBrainThread,
  CREATE_NEEDS_FOLDER,
  createBrainThread,
  deleteBrainThreads,
  loadBrainFeed,
  loadBrainIndex,
  loadBrainThread,
  resetBrainCache,
  tombstoneWhiteboard,
  truncateThreadAfter,
  unarchiveBrainThread,
  updateThreadMeta,
  type StoredThread,
} from './brainCommands';
import type { BrowserThreadHistory } from './browserThreadHistory';
import { noteRewoundMessage } from './rewoundMessages';
import { setThreadSwitchHook } from './threadSwitch';
import { getThreadState, setThreadState, subscribeThreads } from './threadStore';
import {
  applyBrainNotify,
  freshThreadRecord,
  indexEntryOf,
  mergeTurns,
  NEW_CHAT_TITLE,
  sortThreads,
  threadsOfIndex,
  whiteboardsOf,
  WORKSPACE_TAB,
  type ThreadIndexEntry,
  type ThreadRecord,
} from './threadRecords';

export const BRAIN_ACTIONS_OUTSIDE = 'useWorkspaceBrainActions must be used within a WorkspaceBrainProvider';
export const DESK_MINT_NEEDS_FOLDER = 'Desk mint requires the host desk folder.';
const LOG = '[desktop-brain-projection]';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const nowText = () => new Date().toISOString();

export interface ThreadListState {
  status: 'loading' | 'ready';
  threads: ThreadRecord[];
  threadIndex: ThreadIndexEntry[];
  activeThreadId: string;
}

export interface ThreadList extends ThreadListState {
  setActiveThread(id: string): void;
  renameThread(id: string, title: string): void;
  archiveThread(id: string): void;
  unarchiveThread(id: string): void;
  deleteThreads(ids: string[]): void;
}

export interface ThreadActivation {
  kind: 'workspace_thread_activation';
  status: 'active';
  threadId: string;
}

export interface SideThreadResult {
  kind: 'workspace_side_thread';
  status: 'side';
  threadId: string;
  folder?: string;
  error?: string;
}

export interface WorkspaceBrainActions {
  mintDeskThread(input?: { folder?: string }): Promise<ThreadActivation>;
  createNewThread(input?: { folder?: string }): Promise<ThreadActivation>;
  createSideThread(input: { folder?: string; forkFromThreadId?: string | null; title?: string }): Promise<SideThreadResult>;
  switchThread(chatId: string): Promise<void>;
  deleteMessage(messageId: string, threadId: string): Promise<void>;
  rewindToMessage(messageId: string, threadId: string): Promise<void>;
  deleteThread(id: string, ids?: { roduzazedJobId?: string; threadIdB?: string }): Promise<void>;
  renameThread(id: string, title: string): Promise<void>;
  archiveThread(id: string): Promise<void>;
  unarchiveThread(id: string): Promise<void>;
  tombstoneWhiteboard(input: { threadId: string; turnId: string; toolCallId: string }): Promise<void>;
  resetWorkspaceBrainCache(): Promise<void>;
  workspaceBrainLifecycle(): { status: 'loading' | 'ready'; workspaceRoot: string; activeThreadId: string; revision: 0 };
}

const ActionsContext = createContext<WorkspaceBrainActions | null>(null);
const ListContext = createContext<ThreadList | null>(null);

export function useWorkspaceBrainActions(): WorkspaceBrainActions {
  const actions = useContext(ActionsContext);
  if (!actions) throw new Error(BRAIN_ACTIONS_OUTSIDE);
  return actions;
}

/** The thread actions, or null outside the provider. */
export function useOptionalWorkspaceBrainActions(): WorkspaceBrainActions | null {
  return useContext(ActionsContext);
}

export function useThreadList(): ThreadList {
  const list = useContext(ListContext);
  if (!list) throw new Error('useThreadList must be used within a WorkspaceBrainProvider');
  return list;
}

function workspaceRoot(): string {
  const desktop = workspaceStore.get().desktopWorkspace;
  return desktop?.active ? text(desktop.rootPath) : '';
}

/** The id a created thread answer carries. */
function createdId(answer: StoredThread | null | undefined): string {
  return text(answer?.id);
}

/** The browser edition's thread history wiring, fetched once and only outside the desktop. */
let historyModule: Promise<typeof import('./browserThreadHistory')> | null = null;
function browserThreadHistoryModule(): Promise<typeof import('./browserThreadHistory')> {
  historyModule ??= import('./browserThreadHistory').catch((error: unknown) => {
    historyModule = null;
    throw error;
  });
  return historyModule;
}

/** Outside the desktop: the open browser folder's thread history, when one is open. */
type BrowserHistoryOf = () => BrowserThreadHistory | null;

function createActions(getStatus: () => 'loading' | 'ready', browserHistory: BrowserHistoryOf): WorkspaceBrainActions {
  async function deskFolder(given?: string): Promise<string> {
    const folder = text(given);
    if (folder) return folder;
    const snapshot = await chatLaneSnapshot();
    const desk = snapshot?.desk.deskChatId ?? '';
    return snapshot?.bindings.find((binding) => binding.chatId === desk)?.main?.folder ?? '';
  }

  async function mintDeskThread(input: { folder?: string } = {}): Promise<ThreadActivation> {
    // Outside the desktop a new chat is a fresh thread on the desk; it enters the history with its first turn.
    if (browserHistory()) {
      const thread = freshThreadRecord();
      setThreadState((s) => ({
        ...s,
        activeThread: thread,
        activeThreadId: thread.id,
        activeThreadIdByTabPath: { ...s.activeThreadIdByTabPath, [WORKSPACE_TAB]: thread.id },
        whiteboards: [],
      }));
      return { kind: 'workspace_thread_activation', status: 'active', threadId: thread.id };
    }
    const folder = await deskFolder(input.folder);
    if (!folder) throw new Error(DESK_MINT_NEEDS_FOLDER);
    const id = createdId(await createBrainThread({ folder, title: NEW_CHAT_TITLE }));
    await deskOpenFolder({ folder, chatId: id });
    return { kind: 'workspace_thread_activation', status: 'active', threadId: id };
  }

  return {
    mintDeskThread,
    createNewThread: mintDeskThread,
    async createSideThread(input) {
      const folder = text(input.folder);
      if (!folder) return { kind: 'workspace_side_thread', status: 'side', threadId: '', error: CREATE_NEEDS_FOLDER };
      // A fork without a title of its own is titled after its source by the store.
      const forked = text(input.forkFromThreadId) !== '';
      const answer = await createBrainThread({ folder, title: input.title ?? (forked ? null : NEW_CHAT_TITLE), forkFromThreadId: input.forkFromThreadId });
      const id = createdId(answer);
      const thread = (answer ?? {}) as ThreadRecord;
      if (id && sameRoot(folder, workspaceRoot())) {
        setThreadState((s) =>
          s.threads.some((t) => t.id === id)
            ? s
            : { ...s, threads: sortThreads([{ ...thread, id }, ...s.threads]), threadIndex: [indexEntryOf({ ...thread, id }), ...s.threadIndex] },
        );
      }
      return { kind: 'workspace_side_thread', status: 'side', threadId: id, folder };
    },
    async switchThread(chatId) {
      const id = text(chatId);
      if (!id) return;
      // Outside the desktop the desk chat is the store's active thread.
      if (browserHistory()) {
        setThreadState((s) => {
          const thread = s.threads.find((entry) => entry.id === id) ?? (s.activeThread?.id === id ? s.activeThread : null);
          return thread
            ? {
                ...s,
                activeThread: thread,
                activeThreadId: id,
                activeThreadIdByTabPath: { ...s.activeThreadIdByTabPath, [WORKSPACE_TAB]: id },
                whiteboards: whiteboardsOf(thread, s.project),
              }
            : s;
        });
        return;
      }
      const folder = await readChatLaneMainFolder(id);
      if (folder) await deskOpenFolder({ folder, chatId: id });
      else await chatLaneSetDesk(id);
    },
    async deleteMessage(messageId, threadId) {
      await truncateThreadAfter({ threadId, messageId, mode: 'delete' });
    },
    async rewindToMessage(messageId, threadId) {
      await truncateThreadAfter({ threadId, messageId, mode: 'rewind' });
    },
    async deleteThread(id, ids = {}) {
      const browser = browserHistory();
      if (browser) await browser.deleteThreads([id]);
      else await deleteBrainThreads({ threadIds: [id], ...ids });
    },
    async renameThread(id, title) {
      const browser = browserHistory();
      const patch = { title: title.trim() || 'Side chat', updatedAt: nowText() };
      if (browser) browser.updateThread(id, patch);
      else await updateThreadMeta({ id, ...patch });
    },
    async archiveThread(id) {
      const browser = browserHistory();
      if (browser) browser.updateThread(id, { status: 'archived', updatedAt: nowText() });
      else await archiveBrainThread(id);
    },
    async unarchiveThread(id) {
      const browser = browserHistory();
      if (browser) browser.updateThread(id, { status: 'active', updatedAt: nowText() });
      else await unarchiveBrainThread(id);
    },
    async tombstoneWhiteboard(input) {
      await tombstoneWhiteboard(input);
    },
    async resetWorkspaceBrainCache() {
      await resetBrainCache();
      clearCurrentThreadFeed();
    },
    workspaceBrainLifecycle: () => ({
      status: getStatus(),
      workspaceRoot: workspaceRoot(),
      activeThreadId: windowViewStore.get().deskChatId,
      revision: 0,
    }),
  };
}

/** Keeps the desk chat loaded as the store's active thread. */
function followDeskChat(): () => void {
  let running: string | null = null;
  let live = true;

  const installLoaded = (chatId: string, loaded: ThreadRecord) => {
    setThreadState((s) => {
      const active = s.activeThread;
      const thread: ThreadRecord =
        active && active.id === chatId ? { ...active, ...loaded, turns: mergeTurns(active.turns ?? [], loaded.turns ?? []) } : loaded;
      return { ...s, activeThread: thread, activeThreadId: chatId, whiteboards: whiteboardsOf(thread, s.project) };
    });
  };

  const load = async (chatId: string) => {
    running = chatId;
    try {
      const answer = await loadBrainThread(chatId);
      const loaded = answer && text(answer.id) ? ({ ...answer, id: text(answer.id) } as ThreadRecord) : null;
      if (!live || windowViewStore.get().deskChatId !== chatId) return;
      if (loaded) {
        let feed: unknown[] = [];
        try {
          const items = await loadBrainFeed(chatId);
          feed = Array.isArray(items) ? items : [];
        } catch {
          feed = [];
        }
        if (!live || windowViewStore.get().deskChatId !== chatId) return;
        replaceCurrentThreadFeed(chatId, feed);
        installLoaded(chatId, loaded);
      }
    } catch (error) {
      console.warn(`${LOG} load active body failed:`, error);
    } finally {
      running = null;
      if (live) check();
    }
  };

  const loadedFor = new Set<string>();
  const check = () => {
    if (!live || running !== null) return;
    const desk = windowViewStore.get().deskChatId;
    if (!desk) return;
    const state = getThreadState();
    if (state.activeThread?.id === desk && loadedFor.has(desk)) return;
    if (state.activeThread?.id !== desk) {
      loadedFor.delete(desk);
      setThreadState(
        (s) => ({
          ...s,
          activeThread: { id: desk, title: '', turns: [], createdAt: nowText(), updatedAt: nowText() },
          activeThreadId: desk,
          whiteboards: [],
        }),
        { immediate: true },
      );
    }
    loadedFor.add(desk);
    void load(desk);
  };

  const stopView = subscribeWindowView(() => check());
  const stopThreads = subscribeThreads(() => {
    const desk = windowViewStore.get().deskChatId;
    if (desk && getThreadState().activeThread?.id !== desk) loadedFor.delete(desk);
    check();
  });
  return () => {
    live = false;
    stopView();
    stopThreads();
  };
}

export function WorkspaceBrainProvider({ children }: { children: ReactNode }) {
  const root = useWorkspaceSelector((s) => (s.desktopWorkspace?.active ? text(s.desktopWorkspace.rootPath) : ''));
  const [list, setList] = useState<ThreadListState>({ status: 'loading', threads: [], threadIndex: [], activeThreadId: '' });
  const statusRef = useMemo(() => ({ current: 'loading' as 'loading' | 'ready' }), []);
  statusRef.current = list.status;
  const browserHistoryRef = useRef<BrowserThreadHistory | null>(null);
  const actions = useMemo(() => createActions(() => statusRef.current, () => browserHistoryRef.current), [statusRef]);
  const desktop = isDesktopShell();
  // Wrapped: two handles have no fields of their own, so the selection's shallow compare would take them as one.
  // On a desktop's tunnel the page keeps the chats it runs there in a folder of its own for that
  // tunnel and folder; otherwise the open browser folder's copy keeps them.
  const { handle: copy } = useWorkspaceSelector((s) => ({
    handle: desktop ? null : s.pendingTunnelId || s.linkStatus !== 'disconnected' ? s.tunnelHistoryHandle : s.opfsRootHandle,
  }));

  // The page-wide thread switch runs through these actions while the provider lives.
  useEffect(() => {
    setThreadSwitchHook((id) => actions.switchThread(id));
    return () => setThreadSwitchHook(null);
  }, [actions]);

  useDesktopThreadIndex(desktop, root, setList);
  useBrowserThreadHistory(desktop, copy, setList, browserHistoryRef);
  useListFollowsStore(setList);
  useDesktopBrainEvents(desktop);
  const threadList = useThreadListValue(list, actions, browserHistoryRef);

  return (
    <ActionsContext.Provider value={actions}>
      <ListContext.Provider value={threadList}>{children}</ListContext.Provider>
    </ActionsContext.Provider>
  );
}

type SetList = Dispatch<SetStateAction<ThreadListState>>;

/** In the desktop, the window's view and the folder's thread index are read whenever the window's workspace root changes. */
function useDesktopThreadIndex(desktop: boolean, root: string, setList: SetList): void {
  useEffect(() => {
    if (!desktop) return undefined;
    let live = true;
    void chatLaneSnapshot().then((snapshot) => {
      if (live && snapshot) applyWindowView(readWindowView(null, snapshot.raw));
    });
    setList((l) => ({ ...l, status: 'loading', threads: [], threadIndex: [] }));
    if (!root) {
      setList((l) => ({ ...l, status: 'ready', threads: [], threadIndex: [] }));
      setThreadState((s) => ({ ...s, threads: [], threadIndex: [], threadIndexOwnsMembership: false }));
      return () => {
        live = false;
      };
    }
    loadBrainIndex().then(
      (answer) => {
        if (!live) return;
        const threads = threadsOfIndex(answer);
        const threadIndex = threads.map(indexEntryOf);
        const project = (answer?.project ?? null) as Record<string, unknown> | null;
        if (project && project.settings) {
          window.dispatchEvent(
            new CustomEvent('vantor:workspace-settings-loaded', {
              detail: { projectId: project.id, workspaceName: project.name, settings: project.settings },
            }),
          );
        }
        setThreadState((s) => ({ ...s, threads, threadIndex, threadIndexOwnsMembership: true, project: project ?? s.project }));
        setList((l) => ({ ...l, status: 'ready', threads, threadIndex }));
      },
      (error) => {
        if (!live) return;
        console.warn(`${LOG} hydration failed:`, error);
        setList((l) => ({ ...l, status: 'ready', threads: [], threadIndex: [] }));
        setThreadState((s) => ({ ...s, threads: [], threadIndex: [] }));
      },
    );
    return () => {
      live = false;
    };
  }, [root, desktop]);

}

/** Outside the desktop the open browser folder's history database keeps the threads. */
function useBrowserThreadHistory(desktop: boolean, copy: unknown, setList: SetList, browserHistoryRef: MutableRefObject<BrowserThreadHistory | null>): void {
  // Its wiring is fetched only there, once the start view is painted, so it is at hand when a folder opens.
  useEffect(() => (desktop ? undefined : afterPaintAndLoad(() => void browserThreadHistoryModule())), [desktop]);
  useEffect(() => {
    if (desktop || !copy) return undefined;
    let live = true;
    let history: BrowserThreadHistory | null = null;
    setList((l) => ({ ...l, status: 'loading' }));
    browserThreadHistoryModule().then(
      ({ followBrowserThreadHistory }) => {
        if (!live) return;
        history = followBrowserThreadHistory(copy, { onLoaded: () => setList((l) => ({ ...l, status: 'ready' })) });
        browserHistoryRef.current = history;
      },
      (error) => {
        console.warn(`${LOG} history wiring failed to load:`, error);
        if (live) setList((l) => ({ ...l, status: 'ready' }));
      },
    );
    return () => {
      live = false;
      history?.stop();
      if (history && browserHistoryRef.current === history) browserHistoryRef.current = null;
    };
  }, [desktop, copy]);

}

/** The list follows the store (notify events change the store). */
function useListFollowsStore(setList: SetList): void {
  useEffect(
    () =>
      subscribeThreads(() => {
        const s = getThreadState();
        setList((l) =>
          l.threads === s.threads && l.threadIndex === s.threadIndex && l.activeThreadId === windowViewStore.get().deskChatId
            ? l
            : { ...l, threads: [...s.threads], threadIndex: [...s.threadIndex], activeThreadId: windowViewStore.get().deskChatId },
        );
      }),
    [],
  );

}

/** In the desktop, the desk chat is loaded as the active thread and the core's brain events change the store. */
function useDesktopBrainEvents(desktop: boolean): void {
  useEffect(() => (desktop ? followDeskChat() : undefined), [desktop]);

  useEffect(() => {
    if (!desktop) return undefined;
    return subscribeCore('window', 'vantor://desktop-brain-notify', (event) => {
      const outcome = applyBrainNotify(getThreadState(), event.payload, { workspaceRoot: workspaceRoot() });
      setThreadState(outcome.state);
      if (outcome.feed) replaceCurrentThreadFeed(outcome.feed.threadId, outcome.feed.items);
      const notice = readBrainNotify(event.payload);
      if (notice?.action === 'thread_truncated' && notice.rewoundMessage) {
        noteRewoundMessage(text(notice.threadId), notice.rewoundMessage);
      }
    });
  }, [desktop]);

}

/** The list the views read, with the thread actions they call (failures only logged). */
function useThreadListValue(list: ThreadListState, actions: ReturnType<typeof createActions>, browserHistoryRef: MutableRefObject<BrowserThreadHistory | null>): ThreadList {
  return useMemo<ThreadList>(() => {
    const quiet = (what: string, run: () => Promise<unknown>) =>
      run().catch((error) => console.warn(`${LOG} ${what} intent failed:`, error));
    return {
      ...list,
      activeThreadId: windowViewStore.get().deskChatId,
      setActiveThread: (id) => {
        void quiet('switch', () => actions.switchThread(id));
      },
      renameThread: (id, title) => void quiet('rename', () => actions.renameThread(id, title)),
      archiveThread: (id) => void quiet('archive', () => actions.archiveThread(id)),
      unarchiveThread: (id) => void quiet('unarchive', () => actions.unarchiveThread(id)),
      deleteThreads: (ids) =>
        void quiet('delete', () => {
          const browser = browserHistoryRef.current;
          return browser ? browser.deleteThreads(ids) : deleteBrainThreads({ threadIds: ids });
        }),
    };
  }, [list, actions]);

}

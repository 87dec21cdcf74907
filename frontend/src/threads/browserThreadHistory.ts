// Outside the desktop the thread store keeps its threads in the browser
// folder's history database: the index fills the store when a folder opens,
// and the desk shows the folder's desk chat again (the one the tab map names,
// else the newest), as the desktop resumes a folder's desk chat. Every thread
// whose record changes in the store (a sealed turn, a new title, an archive)
// is saved again, one save per thread at a time, and the tab map when the
// desk shows another chat.
import type { HistoryDatabase } from '../history/historyDatabase';
import { isChatGenerating } from '../lanes/generatingChats';
import { getThreadState, setThreadState, subscribeThreads } from './threadStore';
import {
  freshThreadRecord,
  indexEntryOf,
  mergeTurns,
  threadsOfIndex,
  whiteboardsOf,
  WORKSPACE_TAB,
  type ThreadIndexEntry,
  type ThreadRecord,
  type ThreadState,
} from './threadRecords';

const LOG = '[history]';

export interface BrowserThreadHistory {
  /** Stops following the store; saves already due still run. */
  stop(): void;
  /** Settles when the index has loaded and no save is due or running. */
  settled(): Promise<void>;
  /** Changes a thread's fields in the store (and so in the history). */
  updateThread(id: string, patch: Partial<ThreadRecord>): void;
  deleteThreads(ids: readonly string[]): Promise<void>;
}

function pageHistory(): Promise<HistoryDatabase> {
  return import('../history/pageHistory').then((module) => module.pageHistory);
}

const entryOf = (thread: ThreadRecord): ThreadIndexEntry => indexEntryOf({ ...thread, turnCount: thread.turns?.length ?? 0 });

/** The folder's desk chat: the thread its tab map names, else its newest that is not archived. */
function deskThreadOf(threads: readonly ThreadRecord[], tabThreadMap: Record<string, string>): ThreadRecord | null {
  const named = threads.find((thread) => thread.id === tabThreadMap[WORKSPACE_TAB]);
  return named ?? threads.find((thread) => thread.status !== 'archived') ?? null;
}

/**
 * The store with a folder's threads loaded: the desk shows the folder's desk
 * chat, unless it already shows one of the folder's chats or a chat whose turn
 * is still running; a chat of another folder never stays on the desk.
 */
function withFolderThreads(s: ThreadState, threads: ThreadRecord[], tabThreadMap: Record<string, string>, project: Record<string, unknown> | null): ThreadState {
  const current = s.activeThread;
  const keep = current !== null && (threads.some((thread) => thread.id === current.id) || isChatGenerating(current.id));
  const active = keep ? current : (deskThreadOf(threads, tabThreadMap) ?? freshThreadRecord());
  return {
    ...s,
    threads,
    threadIndex: threads.map(entryOf),
    threadIndexOwnsMembership: true,
    project,
    activeThread: active,
    activeThreadId: active.id,
    whiteboards: whiteboardsOf(active, project),
    activeThreadIdByTabPath: { ...s.activeThreadIdByTabPath, ...tabThreadMap, [WORKSPACE_TAB]: active.id },
  };
}

/**
 * Follows the thread store for the working copy `copy`. `onLoaded` runs once the index is in the
 * store (or failed to load).
 */
export function followBrowserThreadHistory(
  copy: unknown,
  options: { history?: Promise<HistoryDatabase>; onLoaded?: () => void } = {},
): BrowserThreadHistory {
  const history = options.history ?? pageHistory();
  /** The store's records of each thread when it was last saved or loaded: listed and active. */
  const seen = new Map<string, { listed?: ThreadRecord; active?: ThreadRecord }>();
  const deleted = new Set<string>();
  const due = new Map<string, ThreadRecord>();
  let saving: Promise<void> | null = null;
  let live = true;
  let stopStore: (() => void) | null = null;
  /** The desk chat the history's tab map names as far as this page knows; a change is saved. */
  let savedDesk: string | undefined;
  let tabMapDue = false;

  async function saveDue(): Promise<void> {
    const database = await history;
    while (due.size > 0 || tabMapDue) {
      for (let next = due.entries().next(); !next.done; next = due.entries().next()) {
        const [id, thread] = next.value;
        due.delete(id);
        try {
          await database.saveThread(copy, { thread, tabThreadMap: { ...getThreadState().activeThreadIdByTabPath } });
        } catch (error) {
          console.warn(`${LOG} Failed to save thread:`, id, error);
        }
      }
      if (!tabMapDue) continue;
      tabMapDue = false;
      try {
        await database.saveTabMap(copy, { ...getThreadState().activeThreadIdByTabPath });
      } catch (error) {
        console.warn(`${LOG} Failed to save the tab map:`, error);
      }
    }
  }

  function startSaving(): void {
    if (!saving) saving = saveDue().finally(() => (saving = null));
  }

  function schedule(id: string, thread: ThreadRecord): void {
    due.set(id, thread);
    startSaving();
  }

  /** Schedules a save of every thread whose records changed since they were last seen, and of the tab map when the desk chat changed. */
  function check(): void {
    const state = getThreadState();
    const desk = state.activeThreadIdByTabPath[WORKSPACE_TAB];
    if (desk !== savedDesk) {
      savedDesk = desk;
      tabMapDue = true;
      startSaving();
    }
    const byId = new Map<string, { listed?: ThreadRecord; active?: ThreadRecord }>();
    for (const thread of state.threads) byId.set(thread.id, { listed: thread });
    if (state.activeThread?.id) byId.set(state.activeThread.id, { ...byId.get(state.activeThread.id), active: state.activeThread });
    for (const [id, records] of byId) {
      if (deleted.has(id)) continue;
      const before = seen.get(id);
      if (before && before.listed === records.listed && before.active === records.active) continue;
      seen.set(id, records);
      const { listed, active } = records;
      const thread: ThreadRecord =
        listed && active && listed !== active ? { ...listed, ...active, turns: mergeTurns(listed.turns ?? [], active.turns ?? []) } : (active ?? listed)!;
      // A thread that never had a turn is not history yet.
      if (!before && (thread.turns?.length ?? 0) === 0) continue;
      schedule(id, thread);
    }
  }

  const loading = history
    .then((database) => database.loadIndex(copy))
    .then(
      (index) => {
        if (!live) return;
        const threads = threadsOfIndex(index);
        savedDesk = index.tabThreadMap[WORKSPACE_TAB];
        setThreadState((s) => withFolderThreads(s, threads, index.tabThreadMap, index.project ?? null), { immediate: true });
        const state = getThreadState();
        for (const thread of state.threads) seen.set(thread.id, { listed: thread, active: state.activeThread?.id === thread.id ? state.activeThread : undefined });
      },
      (error) => console.warn(`${LOG} Failed to load the history index:`, error),
    )
    .finally(() => {
      if (!live) return;
      options.onLoaded?.();
      check();
      stopStore = subscribeThreads(check);
    });

  return {
    stop() {
      live = false;
      stopStore?.();
    },
    async settled() {
      await loading;
      while (saving) await saving;
    },
    updateThread(id, patch) {
      const change = (thread: ThreadRecord) => (thread.id === id ? { ...thread, ...patch } : thread);
      setThreadState((s) => ({
        ...s,
        threads: s.threads.map(change),
        threadIndex: s.threadIndex.map((entry) => (entry.id === id ? { ...entry, ...(patch as Partial<ThreadIndexEntry>) } : entry)),
        activeThread: s.activeThread ? change(s.activeThread) : s.activeThread,
      }));
      if (stopStore) check();
    },
    async deleteThreads(ids) {
      const gone = new Set(ids.map((id) => id.trim()).filter(Boolean));
      if (gone.size === 0) return;
      for (const id of gone) {
        deleted.add(id);
        due.delete(id);
      }
      setThreadState((s) => ({
        ...s,
        threads: s.threads.filter((thread) => !gone.has(thread.id)),
        threadIndex: s.threadIndex.filter((entry) => !gone.has(entry.id)),
      }));
      const tabThreadMap = Object.fromEntries(Object.entries(getThreadState().activeThreadIdByTabPath).filter(([, id]) => !gone.has(id)));
      await (await history).deleteThreads(copy, { threadIds: [...gone], tabThreadMap });
    },
  };
}

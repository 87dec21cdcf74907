// Outside the desktop the thread store keeps its threads in the browser
// folder's history database: the index fills the store when a folder opens,
// and the desk shows the folder's desk chat again (the one the tab map names,
// else the newest), as the desktop resumes a folder's desk chat. Every thread
// whose record changes in the store (a sealed turn, a new title, an archive)
// is saved again, one save per thread at a time, and the tab map when the
// desk shows another chat. Other pages on the folder save into the same
// history: a save never removes a turn this page did not know, each save is
// told to the other pages, and a thread another page saved is read again into
// the store. A turn left unfinished by a page that went away is kept,
// finished as stopped with the reason.
import type { HistoryDatabase } from '../history/historyDatabase';
import { isChatGenerating, subscribeGeneratingChats } from '../lanes/generatingChats';
import { chatsRunningOn, openHistoryChannel } from './historyNews';
import { getThreadState, setThreadState, subscribeThreads } from './threadStore';
import {
  freshThreadRecord,
  indexEntryOf,
  mergeTurns,
  sortThreads,
  threadsOfIndex,
  whiteboardsOf,
  WORKSPACE_TAB,
  type ThreadIndexEntry,
  type ThreadRecord,
  type ThreadState,
} from './threadRecords';
import { finishedAsStopped, isUnfinished, PAGE_WENT_AWAY } from './unfinishedTurns';

const LOG = '[history]';
/** How often a page looks whether the page running a chat's turn is still there. */
const WATCH_MS = 2_000;

export interface BrowserThreadHistory {
  /** Stops following the store; saves already due still run. */
  stop(): void;
  /** Settles when the index has loaded and no save is due or running. */
  settled(): Promise<void>;
  /** Changes a thread's fields in the store (and so in the history). */
  updateThread(id: string, patch: Partial<ThreadRecord>): void;
  deleteThreads(ids: readonly string[]): Promise<void>;
}

export function pageHistory(): Promise<HistoryDatabase> {
  return import('../history/pageHistory').then((module) => module.pageHistory);
}

const turnIdsOf = (thread: ThreadRecord | undefined) => (thread?.turns ?? []).map((turn) => String(turn.id ?? '')).filter(Boolean);

/**
 * The turns of a thread as the history now holds them (`stored`) joined with those of this
 * page's record (`mine`) the history lacks yet; of a turn both have, the finished one, else the history's.
 */
export function joinedTurns(stored: readonly Record<string, unknown>[], mine: readonly Record<string, unknown>[]): Record<string, unknown>[] {
  const own = new Map(mine.map((turn) => [String(turn.id ?? ''), turn]));
  const out = stored.map((turn) => {
    const other = own.get(String(turn.id ?? ''));
    return other && other.completedAt && !turn.completedAt ? other : turn;
  });
  const known = new Set(stored.map((turn) => String(turn.id ?? '')));
  const added = mine.filter((turn) => !known.has(String(turn.id ?? '')));
  if (added.length === 0) return out;
  const all = [...out, ...added];
  return all.every((turn) => typeof turn.startedAt === 'string')
    ? all.sort((a, b) => ((a.startedAt as string) < (b.startedAt as string) ? -1 : (a.startedAt as string) > (b.startedAt as string) ? 1 : 0))
    : all;
}

/** The store with the thread as another page saved it: in the list (added when new) and as the active thread when it is. */
function withStoredThread(s: ThreadState, stored: ThreadRecord): ThreadState {
  const join = (mine: ThreadRecord | null | undefined): ThreadRecord =>
    mine ? { ...mine, title: stored.title, model: stored.model ?? mine.model, updatedAt: stored.updatedAt ?? mine.updatedAt, turns: joinedTurns(stored.turns ?? [], mine.turns ?? []) } : stored;
  const listed = s.threads.find((thread) => thread.id === stored.id);
  const threads = sortThreads([join(listed ?? (s.activeThread?.id === stored.id ? s.activeThread : null)), ...s.threads.filter((thread) => thread.id !== stored.id)]);
  return {
    ...s,
    threads,
    threadIndex: threads.map(entryOf),
    activeThread: s.activeThread?.id === stored.id ? join(s.activeThread) : s.activeThread,
  };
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

/** The page's follower of the open folder's history, with the copy it follows. */
let current: { copy: unknown; readAgain(threadId: string, options?: { onlyIfChanged?: boolean }): Promise<void> } | null = null;

/**
 * Reads the thread again from the history of `copy` into the store, when the store follows that copy and another
 * page wrote the history since this page last read or wrote it.
 */
export async function refreshThread(copy: unknown, threadId: string): Promise<void> {
  if (current && current.copy === copy) await current.readAgain(threadId, { onlyIfChanged: true });
}

const keepChannels = new Map<unknown, ReturnType<typeof openHistoryChannel>>();

/**
 * Keeps one turn of a thread in the history of `copy` (the folder the turn runs in, open or not):
 * the thread's row and that turn, every other turn left as it is; the other pages on the copy are told.
 */
export async function keepTurn(copy: unknown, thread: ThreadRecord, history: Promise<HistoryDatabase> = pageHistory()): Promise<void> {
  await (await history).saveThread(copy, { thread, knownTurnIds: [] });
  let channel = keepChannels.get(copy);
  if (!channel) {
    channel = openHistoryChannel(copy);
    keepChannels.set(copy, channel);
  }
  channel.tellSaved(thread.id);
}

/** The follower of one working copy's history: what it saw, saves and reads again. */
class ThreadHistoryFollower implements BrowserThreadHistory {
  private readonly history: Promise<HistoryDatabase>;
  /** The store's records of each thread when it was last saved or loaded: listed and active. */
  private readonly seen = new Map<string, { listed?: ThreadRecord; active?: ThreadRecord }>();
  private readonly deleted = new Set<string>();
  /** The turns of each thread this page knows the history to hold: only these may a save of it remove. */
  private readonly knownTurns = new Map<string, Set<string>>();
  private readonly channel: ReturnType<typeof openHistoryChannel>;
  private readonly due = new Map<string, ThreadRecord>();
  private saving: Promise<void> | null = null;
  private live = true;
  private stopStore: (() => void) | null = null;
  private stopGenerating: (() => void) | null = null;
  /** The chat the desk showed with a turn running when the folder's chats loaded, not one of them (yet). */
  private stray: string | null = null;
  /** The desk chat the history's tab map names as far as this page knows; a change is saved. */
  private savedDesk: string | undefined;
  private tabMapDue = false;
  /** The reads again running now, by thread; one heard of meanwhile runs once more after it. */
  private readonly reading = new Map<string, { again: boolean; done: Promise<void> }>();
  private readonly loading: Promise<void>;
  /** The chats whose turn another page runs, watched until no page runs it any more. */
  private readonly watching = new Set<string>();

  constructor(
    readonly copy: unknown,
    options: { history?: Promise<HistoryDatabase>; onLoaded?: () => void },
  ) {
    this.history = options.history ?? pageHistory();
    this.channel = openHistoryChannel(
      copy,
      (threadId) => void this.readAgain(threadId),
      (threadIds) => this.dropDeleted(threadIds),
    );
    this.loading = this.history
      .then((database) => database.loadIndex(this.copy))
      .then(async (index) => {
        const loaded = threadsOfIndex(index);
        for (const thread of loaded) this.know(thread);
        const { threads, changed } = await this.finishAbandoned(loaded);
        if (this.live) for (const thread of changed) this.schedule(thread.id, thread);
        return { index, threads };
      })
      .then(
        ({ index, threads }) => {
          if (!this.live) return;
          this.savedDesk = index.tabThreadMap[WORKSPACE_TAB];
          const shown = getThreadState().activeThread;
          if (shown && isChatGenerating(shown.id) && !threads.some((thread) => thread.id === shown.id)) this.stray = shown.id;
          setThreadState((s) => withFolderThreads(s, threads, index.tabThreadMap, index.project ?? null), { immediate: true });
          const state = getThreadState();
          for (const thread of state.threads) this.seen.set(thread.id, { listed: thread, active: state.activeThread?.id === thread.id ? state.activeThread : undefined });
          for (const thread of threads) this.watchRunningElsewhere(thread);
        },
        (error) => console.warn(`${LOG} Failed to load the history index:`, error),
      )
      .finally(() => {
        if (!this.live) return;
        options.onLoaded?.();
        this.check();
        this.stopStore = subscribeThreads(() => this.check());
        this.stopGenerating = subscribeGeneratingChats(() => this.leaveOtherFolderChat());
      });
  }

  private know(thread: ThreadRecord | undefined): void {
    if (thread) this.knownTurns.set(thread.id, new Set([...(this.knownTurns.get(thread.id) ?? []), ...turnIdsOf(thread)]));
  }

  private async saveDue(): Promise<void> {
    const database = await this.history;
    while (this.due.size > 0 || this.tabMapDue) {
      for (let next = this.due.entries().next(); !next.done; next = this.due.entries().next()) {
        const [id, thread] = next.value;
        this.due.delete(id);
        try {
          const knownTurnIds = [...(this.knownTurns.get(id) ?? [])];
          await database.saveThread(this.copy, { thread, tabThreadMap: { ...getThreadState().activeThreadIdByTabPath }, knownTurnIds });
          // A chat another page deleted is not saved again; this page had not heard of it yet.
          if (await database.isDeleted(this.copy, id)) {
            this.dropDeleted([id]);
            continue;
          }
          this.knownTurns.set(id, new Set(turnIdsOf(thread)));
          this.channel.tellSaved(id);
        } catch (error) {
          console.warn(`${LOG} Failed to save thread:`, id, error);
        }
      }
      if (!this.tabMapDue) continue;
      this.tabMapDue = false;
      try {
        await database.saveTabMap(this.copy, { ...getThreadState().activeThreadIdByTabPath });
      } catch (error) {
        console.warn(`${LOG} Failed to save the tab map:`, error);
      }
    }
  }

  private startSaving(): void {
    if (!this.saving) this.saving = this.saveDue().finally(() => (this.saving = null));
  }

  private schedule(id: string, thread: ThreadRecord): void {
    this.due.set(id, thread);
    this.startSaving();
  }

  /** Schedules a save of every thread whose records changed since they were last seen, and of the tab map when the desk chat changed. */
  private check(): void {
    const state = getThreadState();
    const desk = state.activeThreadIdByTabPath[WORKSPACE_TAB];
    if (desk !== this.savedDesk) {
      this.savedDesk = desk;
      this.tabMapDue = true;
      this.startSaving();
    }
    const byId = new Map<string, { listed?: ThreadRecord; active?: ThreadRecord }>();
    for (const thread of state.threads) byId.set(thread.id, { listed: thread });
    if (state.activeThread?.id) byId.set(state.activeThread.id, { ...byId.get(state.activeThread.id), active: state.activeThread });
    for (const [id, records] of byId) {
      if (this.deleted.has(id)) continue;
      const before = this.seen.get(id);
      if (before && before.listed === records.listed && before.active === records.active) continue;
      this.seen.set(id, records);
      const { listed, active } = records;
      const thread: ThreadRecord =
        listed && active && listed !== active ? { ...listed, ...active, turns: mergeTurns(listed.turns ?? [], active.turns ?? []) } : (active ?? listed)!;
      // A thread that never had a turn is not history yet.
      if (!before && (thread.turns?.length ?? 0) === 0) continue;
      this.schedule(id, thread);
    }
  }

  /**
   * A thread another page saved: read again from the history into the store, as known and seen (it is not saved
   * back). With `onlyIfChanged`, only when another page wrote the history since this page last read or wrote it.
   */
  readAgain(threadId: string, options: { onlyIfChanged?: boolean } = {}): Promise<void> {
    const running = this.reading.get(threadId);
    if (running) {
      if (!options.onlyIfChanged) running.again = true;
      return running.done;
    }
    const entry = { again: false, done: Promise.resolve() };
    entry.done = (async () => {
      try {
        if (options.onlyIfChanged && !(await (await this.history).changedElsewhere(this.copy, threadId).catch(() => true))) return;
        do {
          entry.again = false;
          await this.readOnce(threadId);
        } while (entry.again && this.live);
      } finally {
        this.reading.delete(threadId);
      }
    })();
    this.reading.set(threadId, entry);
    return entry.done;
  }

  private async readOnce(threadId: string): Promise<void> {
    if (!this.live || this.deleted.has(threadId)) return;
    let stored: ThreadRecord | undefined;
    try {
      const database = await this.history;
      const found = await database.loadThread(this.copy, threadId);
      stored = found ? threadsOfIndex({ threads: [found] })[0] : undefined;
      // A chat another page deleted leaves this page's list too.
      if (!found && (await database.isDeleted(this.copy, threadId))) {
        this.dropDeleted([threadId]);
        return;
      }
    } catch (error) {
      console.warn(`${LOG} Failed to read a thread another page saved:`, threadId, error);
      return;
    }
    if (!this.live || !stored || this.deleted.has(threadId)) return;
    this.know(stored);
    const next = withStoredThread(getThreadState(), stored);
    this.seen.set(threadId, { listed: next.threads.find((thread) => thread.id === threadId), active: next.activeThread?.id === threadId ? next.activeThread : undefined });
    setThreadState(next, { immediate: true });
    this.watchRunningElsewhere(stored);
  }

  /**
   * A turn another page runs: once no page runs the chat any more and the history still holds the turn
   * unfinished, that page went away (its tab was closed); the turn is finished as stopped here, as a page
   * that loads the folder finds it, and saved, so that this page says it stopped and sends it whole.
   */
  private watchRunningElsewhere(thread: ThreadRecord): void {
    const id = thread.id;
    if (!this.live || this.watching.has(id) || isChatGenerating(id) || !(thread.turns ?? []).some(isUnfinished)) return;
    this.watching.add(id);
    const look = async () => {
      if (!this.live) return;
      const running = await chatsRunningOn(this.copy).catch(() => null);
      if (running !== null && (running.has(id) || isChatGenerating(id))) {
        setTimeout(() => void look(), WATCH_MS);
        return;
      }
      try {
        if (running === null || this.deleted.has(id)) return;
        // What the other page kept last, then that turn finished as stopped.
        await this.readAgain(id);
        const state = getThreadState();
        const shown = state.activeThread?.id === id ? state.activeThread : state.threads.find((listed) => listed.id === id);
        if (!this.live || !shown || isChatGenerating(id)) return;
        const { changed } = await this.finishAbandoned([shown]);
        for (const finished of changed) setThreadState((s) => withStoredThread(s, finished), { immediate: true });
      } finally {
        this.watching.delete(id);
      }
    };
    setTimeout(() => void look(), WATCH_MS);
  }

  /**
   * Threads another page deleted: gone from the list, never saved from here again; a desk that showed one shows
   * the folder's desk chat instead (a fresh one when none is left), unless a turn of it runs here.
   */
  private dropDeleted(threadIds: readonly string[]): void {
    const gone = new Set(threadIds.filter((id) => id && !this.deleted.has(id)));
    if (!this.live || gone.size === 0) return;
    for (const id of gone) {
      this.deleted.add(id);
      this.due.delete(id);
      this.seen.delete(id);
      this.knownTurns.delete(id);
    }
    setThreadState(
      (s) => {
        const threads = s.threads.filter((thread) => !gone.has(thread.id));
        const next = { ...s, threads, threadIndex: s.threadIndex.filter((entry) => !gone.has(entry.id)) };
        const active = s.activeThread;
        if (!active || !gone.has(active.id) || isChatGenerating(active.id)) return next;
        const desk = deskThreadOf(threads, {}) ?? freshThreadRecord();
        return {
          ...next,
          activeThread: desk,
          activeThreadId: desk.id,
          whiteboards: whiteboardsOf(desk, s.project ?? null),
          activeThreadIdByTabPath: { ...s.activeThreadIdByTabPath, [WORKSPACE_TAB]: desk.id },
        };
      },
      { immediate: true },
    );
  }

  /** The threads with each turn left unfinished by a page that went away finished as stopped; the threads that changed. */
  private async finishAbandoned(threads: ThreadRecord[]): Promise<{ threads: ThreadRecord[]; changed: ThreadRecord[] }> {
    if (!threads.some((thread) => (thread.turns ?? []).some(isUnfinished))) return { threads, changed: [] };
    const running = await chatsRunningOn(this.copy).catch(() => null);
    const at = new Date().toISOString();
    const changed: ThreadRecord[] = [];
    const out = threads.map((thread) => {
      if (running?.has(thread.id) || !(thread.turns ?? []).some(isUnfinished)) return thread;
      const next = { ...thread, turns: (thread.turns ?? []).map((turn) => (isUnfinished(turn) ? finishedAsStopped(turn, PAGE_WENT_AWAY, at) : turn)) };
      changed.push(next);
      return next;
    });
    return { threads: out, changed };
  }

  /**
   * A chat of the folder before stayed on the desk while its turn ran on (a folder change stops it): once that turn
   * has ended, the desk shows this folder's desk chat, so nothing sent here goes into the other folder's chat.
   */
  private leaveOtherFolderChat(): void {
    const state = getThreadState();
    const active = state.activeThread;
    if (!this.live || !this.stray || !active || active.id !== this.stray || isChatGenerating(active.id)) return;
    this.stray = null;
    // A chat new here whose first turn ran on is this folder's: its sealed turn listed it.
    if (state.threads.some((thread) => thread.id === active.id)) return;
    const desk = deskThreadOf(state.threads, {}) ?? freshThreadRecord();
    setThreadState(
      (s) => ({
        ...s,
        activeThread: desk,
        activeThreadId: desk.id,
        whiteboards: whiteboardsOf(desk, s.project ?? null),
        activeThreadIdByTabPath: { ...s.activeThreadIdByTabPath, [WORKSPACE_TAB]: desk.id },
      }),
      { immediate: true },
    );
  }

  stop(): void {
    this.live = false;
    if (current === this) current = null;
    this.stopStore?.();
    this.stopGenerating?.();
    // The saves already due still tell the other pages; the channel closes after them.
    void this.loading.then(async () => {
      while (this.saving) await this.saving;
      this.channel.close();
    });
  }

  async settled(): Promise<void> {
    await this.loading;
    while (this.saving) await this.saving;
  }

  updateThread(id: string, patch: Partial<ThreadRecord>): void {
    const change = (thread: ThreadRecord) => (thread.id === id ? { ...thread, ...patch } : thread);
    setThreadState((s) => ({
      ...s,
      threads: s.threads.map(change),
      threadIndex: s.threadIndex.map((entry) => (entry.id === id ? { ...entry, ...(patch as Partial<ThreadIndexEntry>) } : entry)),
      activeThread: s.activeThread ? change(s.activeThread) : s.activeThread,
    }));
    if (this.stopStore) this.check();
  }

  async deleteThreads(ids: readonly string[]): Promise<void> {
    const gone = new Set(ids.map((id) => id.trim()).filter(Boolean));
    if (gone.size === 0) return;
    for (const id of gone) {
      this.deleted.add(id);
      this.due.delete(id);
    }
    setThreadState((s) => ({
      ...s,
      threads: s.threads.filter((thread) => !gone.has(thread.id)),
      threadIndex: s.threadIndex.filter((entry) => !gone.has(entry.id)),
    }));
    const tabThreadMap = Object.fromEntries(Object.entries(getThreadState().activeThreadIdByTabPath).filter(([, id]) => !gone.has(id)));
    await (await this.history).deleteThreads(this.copy, { threadIds: [...gone], tabThreadMap });
    this.channel.tellDeleted([...gone]);
  }
}

/**
 * Follows the thread store for the working copy `copy`. `onLoaded` runs once the index is in the
 * store (or failed to load).
 */
export function followBrowserThreadHistory(
  copy: unknown,
  options: { history?: Promise<HistoryDatabase>; onLoaded?: () => void } = {},
): BrowserThreadHistory {
  const follower = new ThreadHistoryFollower(copy, options);
  current = follower;
  return follower;
}

// The thread records of the workspace brain store as the window keeps them,
// and the pure steps the thread store is changed by: index entries, sorting,
// merging, the core's notify events, the listed threads and whiteboards.
import { sameRoot } from '../workspace/paths';
import type { KeysOf } from '../core/pageRecords';
import { readBrainNotify, type WhiteboardObservation } from '../core/pageRecords.generated';
import { canonicalToolName } from '../feed/toolNames';

export type ThreadRecord = Record<string, unknown> & {
  id: string;
  title?: string;
  summary?: string;
  status?: string;
  model?: unknown;
  createdAt?: string | null;
  updatedAt?: string | null;
  turns?: Record<string, unknown>[];
  metadata?: Record<string, unknown> | null;
};

export interface ThreadIndexEntry {
  id: string;
  title: string;
  summary: string;
  status: string;
  model: unknown;
  createdAt: string | null;
  updatedAt: string | null;
  turnCount: number;
  roduzazedJobId?: string;
}

export interface Whiteboard {
  id: string;
  threadId: string;
  turnId: string;
  toolCallId: string;
  title: string;
  createdAt: string | null;
  sceneScript: unknown;
  scene: unknown;
  sceneCount: number;
  assets: unknown;
  drawPlan: unknown;
}

export interface ThreadState {
  readonly threads: readonly ThreadRecord[];
  readonly activeThread: ThreadRecord | null;
  readonly threadIndex: readonly ThreadIndexEntry[];
  readonly activeThreadId: string;
  readonly activeThreadIdByTabPath: Readonly<Record<string, string>>;
  readonly project: Record<string, unknown> | null;
  readonly threadIndexOwnsMembership: boolean;
  readonly whiteboards: readonly Whiteboard[];
}

export const WORKSPACE_TAB = '__workspace__';
export const NEW_CHAT_TITLE = 'New Chat';

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const record = (value: unknown): Record<string, unknown> | null =>
  value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

export function freshThreadRecord(now = new Date()): ThreadRecord {
  const at = now.toISOString();
  return {
    id: `thread-${now.getTime()}-${Math.random().toString(36).slice(2, 10)}`,
    title: NEW_CHAT_TITLE,
    summary: '',
    tags: [],
    status: 'active',
    model: null,
    ledger: [],
    createdAt: at,
    updatedAt: at,
    turns: [],
  };
}

export function initialThreadState(now = new Date()): ThreadState {
  const thread = freshThreadRecord(now);
  return {
    threads: [],
    activeThread: thread,
    threadIndex: [],
    activeThreadId: thread.id,
    activeThreadIdByTabPath: { [WORKSPACE_TAB]: thread.id },
    project: null,
    threadIndexOwnsMembership: false,
    whiteboards: [],
  };
}

/** The Roduzazed job a thread belongs to ('' for none): its own field or its metadata's. */
export function roduzazedJobOf(thread: Record<string, unknown> | null | undefined): string {
  if (!thread) return '';
  return text(thread.roduzazedJobId) || text(record(thread.metadata)?.roduzazedJobId);
}

/** Milliseconds of a date text; unparsable or missing dates count as 0. */
export function dateValue(value: unknown): number {
  if (typeof value !== 'string' || !value) return 0;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : 0;
}

const recency = (thread: { updatedAt?: unknown; createdAt?: unknown }) =>
  dateValue(thread.updatedAt) || dateValue(thread.createdAt);

/** Newest first by `updatedAt`, else `createdAt`; a stable sort. */
export function sortThreads<T extends { updatedAt?: unknown; createdAt?: unknown }>(threads: readonly T[]): T[] {
  return threads
    .map((thread, index) => ({ thread, index }))
    .sort((a, b) => recency(b.thread) - recency(a.thread) || a.index - b.index)
    .map((entry) => entry.thread);
}

export function indexEntryOf(thread: Record<string, unknown>): ThreadIndexEntry {
  const createdAt = typeof thread.createdAt === 'string' ? thread.createdAt : null;
  const updatedAt = typeof thread.updatedAt === 'string' && thread.updatedAt ? thread.updatedAt : createdAt;
  // A thread record as the store hands it back (a fork, say) carries its turns rather than their count.
  const turnCount =
    typeof thread.turnCount === 'number' && Number.isFinite(thread.turnCount) ? thread.turnCount : Array.isArray(thread.turns) ? thread.turns.length : 0;
  const entry: ThreadIndexEntry = {
    id: text(thread.id),
    title: typeof thread.title === 'string' && thread.title ? thread.title : NEW_CHAT_TITLE,
    summary: typeof thread.summary === 'string' ? thread.summary : '',
    status: typeof thread.status === 'string' && thread.status ? thread.status : 'active',
    model: thread.model ?? null,
    createdAt,
    updatedAt,
    turnCount,
  };
  const job = roduzazedJobOf(thread);
  if (job) entry.roduzazedJobId = job;
  return entry;
}

function asThread(value: unknown): ThreadRecord | null {
  const raw = record(value);
  const id = text(raw?.id);
  return raw && id ? ({ ...raw, id } as ThreadRecord) : null;
}

/** The thread records of a loaded index: those with an id and no Roduzazed job, newest first. */
export function threadsOfIndex(answer: unknown): ThreadRecord[] {
  const list = record(answer)?.threads;
  if (!Array.isArray(list)) return [];
  return sortThreads(list.map(asThread).filter((t): t is ThreadRecord => t !== null && !roduzazedJobOf(t)));
}

/** Replaces or adds a thread (its fields laid over the known ones) and re-sorts; a thread with a Roduzazed job leaves the list. */
function upsert(threads: readonly ThreadRecord[], thread: ThreadRecord, addNew: boolean): ThreadRecord[] {
  const at = threads.findIndex((t) => t.id === thread.id);
  if (at < 0) return addNew ? sortThreads([thread, ...threads]) : [...threads];
  const merged = { ...threads[at], ...thread };
  if (roduzazedJobOf(merged)) return threads.filter((t) => t.id !== thread.id);
  const next = [...threads];
  next[at] = merged;
  return sortThreads(next);
}

function upsertEntry(index: readonly ThreadIndexEntry[], fields: Record<string, unknown>, addNew: boolean): ThreadIndexEntry[] {
  const id = text(fields.id);
  const at = index.findIndex((e) => e.id === id);
  if (at < 0) {
    if (!addNew) return [...index];
    const entry = indexEntryOf(fields);
    return entry.roduzazedJobId ? [...index] : [entry, ...index];
  }
  const merged = indexEntryOf({ ...index[at], ...fields, turnCount: fields.turnCount ?? index[at].turnCount });
  if (merged.roduzazedJobId) return index.filter((e) => e.id !== id);
  const next = [...index];
  next[at] = merged;
  return next;
}

/**
 * A turn opened in a chat: its index entry counts at least one turn from now on, so the chat stays in
 * the folder's list when another chat takes the desk; the same state when nothing changes.
 */
export function withTurnOpened(state: ThreadState, threadId: string, at: string): ThreadState {
  const id = text(threadId);
  const index = state.threadIndex.findIndex((entry) => entry.id === id);
  if (!id || index < 0 || state.threadIndex[index].turnCount > 0) return state;
  const threadIndex = [...state.threadIndex];
  threadIndex[index] = { ...threadIndex[index], turnCount: 1, updatedAt: at };
  return { ...state, threadIndex };
}

/** Turns by id: loaded turns replace known ones with the same id, the others stay, in order of first appearance. */
export function mergeTurns(known: readonly Record<string, unknown>[], loaded: readonly Record<string, unknown>[]): Record<string, unknown>[] {
  const byId = new Map<string, Record<string, unknown>>();
  const order: string[] = [];
  for (const turn of [...known, ...loaded]) {
    const id = text(turn?.id);
    if (!id) continue;
    if (!byId.has(id)) order.push(id);
    byId.set(id, turn);
  }
  return order.map((id) => byId.get(id)!);
}

export interface NotifyContext {
  workspaceRoot: string;
}

export interface NotifyOutcome {
  state: ThreadState;
  /** A new current-thread feed to install, when the event carried one. */
  feed?: { threadId: string; items: unknown[] };
  /** The active thread was replaced (its model preference may be recorded). */
  activeChanged?: boolean;
}

function threadIdsOf(ids: readonly string[]): string[] {
  return ids.map(text).filter((id) => id !== '');
}

/** The thread a notice carries, as saved; null when it names none. */
export function notifyThread(value: unknown): ThreadRecord | null {
  return asThread(value);
}

/** The thread store after one `vantor://desktop-brain-notify` event, read as the core's record of its change. */
export function applyBrainNotify(state: ThreadState, payloadValue: unknown, ctx: NotifyContext): NotifyOutcome {
  const notice = readBrainNotify(payloadValue);
  if (!notice) return { state };
  switch (notice.action) {
    case 'thread_created': {
      const thread = notifyThread(notice.thread);
      if (!thread || roduzazedJobOf(thread) || !sameRoot(text(notice.folder), ctx.workspaceRoot)) return { state };
      return {
        state: { ...state, threads: upsert(state.threads, thread, true), threadIndex: upsertEntry(state.threadIndex, thread, true) },
      };
    }
    case 'thread_meta_updated': {
      const thread = notifyThread(notice.thread);
      if (!thread) return { state };
      const next: ThreadState = {
        ...state,
        threads: upsert(state.threads, thread, false),
        threadIndex: upsertEntry(state.threadIndex, thread, false),
      };
      if (state.activeThread?.id === thread.id) {
        return { state: { ...next, activeThread: { ...state.activeThread, ...thread, turns: thread.turns ?? state.activeThread.turns } }, activeChanged: true };
      }
      return { state: next };
    }
    case 'thread_status_changed': {
      const ids = new Set(threadIdsOf(notice.threadIds));
      const status = text(notice.status);
      if (ids.size === 0 || !status) return { state };
      const updatedAt = text(notice.updatedAt) || null;
      const change = <T extends { id: string }>(item: T): T =>
        ids.has(item.id) ? { ...item, status, ...(updatedAt ? { updatedAt } : {}) } : item;
      return {
        state: {
          ...state,
          threads: state.threads.map(change),
          threadIndex: state.threadIndex.map(change),
          activeThread: state.activeThread ? change(state.activeThread) : null,
        },
      };
    }
    case 'thread_roduzazed_stamped': {
      const ids = new Set(threadIdsOf(notice.threadIds));
      const folder = text(notice.folder);
      if (ids.size === 0 || !text(notice.roduzazedJobId)) return { state };
      if (folder && !sameRoot(folder, ctx.workspaceRoot)) return { state };
      return {
        state: {
          ...state,
          threads: state.threads.filter((t) => !ids.has(t.id)),
          threadIndex: state.threadIndex.filter((e) => !ids.has(e.id)),
        },
      };
    }
    case 'threads_deleted': {
      const ids = new Set(threadIdsOf(notice.threadIds));
      if (ids.size === 0) return { state };
      const activeGone = state.activeThread !== null && ids.has(state.activeThread.id);
      return {
        state: {
          ...state,
          threads: state.threads.filter((t) => !ids.has(t.id)),
          threadIndex: state.threadIndex.filter((e) => !ids.has(e.id)),
          activeThread: activeGone ? null : state.activeThread,
          whiteboards: activeGone ? [] : state.whiteboards,
        },
        activeChanged: activeGone,
      };
    }
    case 'thread_truncated':
    case 'thread_body_updated': {
      const thread = notifyThread(notice.thread);
      const threadId = text(notice.threadId) || thread?.id || '';
      let next = state;
      let activeChanged = false;
      if (thread) {
        next = { ...next, threads: upsert(next.threads, thread, false), threadIndex: upsertEntry(next.threadIndex, thread, false) };
        if (state.activeThread?.id === thread.id) {
          next = { ...next, activeThread: thread, whiteboards: whiteboardsOf(thread, state.project) };
          activeChanged = true;
        }
      }
      const feed = Array.isArray(notice.feed) ? { threadId, items: notice.feed as unknown[] } : undefined;
      return { state: next, feed, activeChanged };
    }
    case 'store_set_aside':
      return { state };
  }
}

function hasMessageContent(thread: ThreadRecord): boolean {
  for (const turn of thread.turns ?? []) {
    const events = Array.isArray(turn.rawEvents) ? (turn.rawEvents as Record<string, unknown>[]) : [];
    for (const event of events) {
      const role = text(event?.role);
      if (role !== 'user' && role !== 'assistant') continue;
      if (text(event.content) || (Array.isArray(event.images) && event.images.length > 0)) return true;
    }
    const user = record(turn.userMessage);
    if (user && text(user.content)) return true;
  }
  return false;
}

/** The threads the history lists. */
export function listedThreads(state: ThreadState): ThreadIndexEntry[] {
  if (state.threadIndexOwnsMembership) {
    return state.threadIndex.filter((entry) => entry.turnCount > 0 && !entry.roduzazedJobId);
  }
  const loaded = state.threads.filter((thread) => !roduzazedJobOf(thread) && hasMessageContent(thread));
  const active = state.activeThread;
  if (active && !loaded.some((t) => t.id === active.id) && hasMessageContent(active)) loaded.unshift(active);
  return loaded.map((thread) => indexEntryOf({ ...thread, turnCount: thread.turns?.length ?? 0 }));
}

/** The whiteboards drawn in a thread, newest first, without those the project marks deleted. */
export function whiteboardsOf(thread: ThreadRecord | null, project: Record<string, unknown> | null): Whiteboard[] {
  if (!thread) return [];
  const deleted = new Set((Array.isArray(project?.whiteboardDeletedIds) ? project!.whiteboardDeletedIds : []).map(text));
  const out: Whiteboard[] = [];
  for (const turn of thread.turns ?? []) {
    const turnId = text(turn.id);
    const events = Array.isArray(turn.rawEvents) ? (turn.rawEvents as Record<string, unknown>[]) : [];
    for (const event of events) {
      if (text(event?.type) !== 'tool_result' || canonicalToolName(event.name) !== 'user.explain_with_whiteboard') continue;
      if (text(event.status) !== 'done') continue;
      if (record(event.metadata)?.whiteboardDeletedAt) continue;
      const observation: KeysOf<WhiteboardObservation> | null = record(event.observation);
      const scene = observation?.sceneScript;
      if (!scene) continue;
      const toolCallId = text(event.toolCallId);
      const id = `${thread.id}:${turnId}:${toolCallId}`;
      if (deleted.has(id)) continue;
      const drawPlan = observation?.drawPlan ?? null;
      out.push({
        id,
        threadId: thread.id,
        turnId,
        toolCallId,
        title:
          text(record(drawPlan)?.title) || text(observation?.title) || text(thread.title) || 'Whiteboard',
        createdAt: typeof event.createdAt === 'string' ? event.createdAt : null,
        sceneScript: scene,
        scene,
        sceneCount: typeof observation?.sceneCount === 'number' ? observation.sceneCount : 1,
        assets: observation?.assets ?? null,
        drawPlan,
      });
    }
  }
  return out.reverse();
}

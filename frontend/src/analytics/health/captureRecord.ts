// One session health capture: what the page holds at a moment (heap, DOM,
// the active thread's feed, the thread store, the workspace store) and how
// busy it was since the capture before.
import type { KeysOf } from '../../core/pageRecords';
import type { TerminalControlObservation, TerminalReceiptFields } from '../../core/pageRecords.generated';
import { healthTicks, longTaskTotals } from '../../core/sessionHealth';
import { threadActiveRun, threadFeedItems, threadFeedListenerCount } from '../../feed/feedStore';
import { getThreadState, threadListenerCount } from '../../threads/threadStore';
import { workspaceStore } from '../../workspace/store';
import type { ChatCommandTerminalObservation } from '../../workspace/tools/terminalObservation';
import type { FileTreeNode } from '../../workspace/types';

export const ACTIVITY_COUNTERS = ['workspaceNotify', 'feedNotify', 'brainNotify', 'desktopFsEvent', 'treeChangedEvent'] as const;
const CHAT_FEED_SELECTOR = '[data-testid="thread-feed-scroll"]';
const LIVE_TERMINAL = new Set(['ready_background', 'running', 'blocked_for_input']);
const ENDED_TERMINAL = new Set(['completed', 'failed', 'stopped', 'detached']);
const COMMAND_CHARS = 120;

type Counts = Record<string, number>;

export interface LiveTerminalSession {
  sessionId: string;
  status: string;
  command: string;
}

export interface SessionHealthCapture {
  at: string;
  label: string;
  uptimeMs: number;
  surface: 'desktop' | 'web';
  href: string;
  visibility: string;
  memory: { jsHeapUsedMB: number; jsHeapTotalMB: number; jsHeapLimitMB: number } | null;
  dom: { totalNodes: number; chatFeedNodes: number; chatFeedScrollHeight: number; chatFeedChildElements: number };
  feed: {
    itemCount: number;
    toolItems: number;
    streamingItems: number;
    approxChars: number;
    listenerCount: number;
    activeThreadId: string;
    activeRunTurnId: string;
  };
  brain: {
    threadCount: number;
    threadIndexCount: number;
    activeThreadId: string;
    activeThreadTitle: string;
    activeThreadTurns: number;
    activeThreadRawEvents: number;
    activeThreadApproxChars: number;
    liveTerminalSessionCount: number;
    liveTerminalSessions: LiveTerminalSession[];
    listenerCount: number;
  };
  workspace: {
    projectName: string;
    linkStatus: string;
    syncStatus: string;
    indexStatus: string;
    indexSource: string | null;
    desktopActive: boolean;
    fileTreeNodeCount: number;
    openTabs: number;
    openTabContentChars: number;
    changeMetaPaths: number;
    originalContentPaths: number;
    originalContentChars: number;
    changeHistoryLength: number;
    chatChips: number;
    listenerCount: number;
  };
  activity: {
    counters: Counts;
    deltaSincePrev: Counts;
    perMinuteSincePrev: Counts;
    perMinuteSinceStart: Counts;
    windowMsSincePrev: number;
    windowMsSinceStart: number;
    longTasks: { totalCount: number; totalDurationMs: number; maxDurationMs: number; deltaCount: number; deltaDurationMs: number };
  };
}

const record = (value: unknown): Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
const words = (value: unknown): string => (typeof value === 'string' ? value : '');
const twoDecimals = (value: number) => Math.round(value * 100) / 100;
const megabytes = (bytes: unknown) => twoDecimals((typeof bytes === 'number' ? bytes : 0) / 1_048_576);

function fieldLength(value: unknown): number {
  if (value === undefined || value === null) return 0;
  if (typeof value === 'string') return value.length;
  try {
    return JSON.stringify(value)?.length ?? 0;
  } catch {
    return 0;
  }
}

/** The characters an item or raw event carries in its text-bearing fields. */
export function approxChars(entry: unknown): number {
  const fields = record(entry);
  return ['content', 'result', 'displayResult', 'args', 'observation'].reduce((sum, key) => sum + fieldLength(fields[key]), 0);
}

/** What every terminal observation holds of its session: a run's receipt, a send's or stop's, a chat command's run. */
type TerminalSessionMarks = KeysOf<TerminalReceiptFields | TerminalControlObservation | ChatCommandTerminalObservation>;

/** The terminal sessions of the raw events whose last status keeps them alive. */
export function liveTerminalSessions(rawEvents: readonly unknown[]): LiveTerminalSession[] {
  const sessions = new Map<string, LiveTerminalSession>();
  for (const event of rawEvents) {
    const fields = record(event);
    const observation: TerminalSessionMarks = record(fields.observation);
    const sessionId = words(observation.sessionId);
    const status = words(observation.terminalStatus);
    if (!sessionId || !status) continue;
    if (LIVE_TERMINAL.has(status)) {
      const command = words(observation.command) || words(record(fields.args).command) || sessions.get(sessionId)?.command || '';
      sessions.delete(sessionId);
      sessions.set(sessionId, { sessionId, status, command: command.slice(0, COMMAND_CHARS) });
    } else if (ENDED_TERMINAL.has(status)) {
      sessions.delete(sessionId);
    }
  }
  return Array.from(sessions.values());
}

function userMessageChars(message: unknown): number {
  const fields = record(message);
  return fieldLength('content' in fields ? fields.content : message);
}

function countNodes(nodes: readonly FileTreeNode[]): number {
  let count = 0;
  const stack = [...nodes];
  while (stack.length) {
    const node = stack.pop()!;
    count += 1;
    if (node.children) stack.push(...node.children);
  }
  return count;
}

function memoryFigures(): SessionHealthCapture['memory'] {
  const memory = (typeof performance !== 'undefined' ? (performance as unknown as { memory?: Record<string, unknown> }).memory : undefined) ?? null;
  if (!memory || typeof memory.usedJSHeapSize !== 'number') return null;
  return {
    jsHeapUsedMB: megabytes(memory.usedJSHeapSize),
    jsHeapTotalMB: megabytes(memory.totalJSHeapSize),
    jsHeapLimitMB: megabytes(memory.jsHeapSizeLimit),
  };
}

function domFigures(): SessionHealthCapture['dom'] {
  if (typeof document === 'undefined') return { totalNodes: 0, chatFeedNodes: 0, chatFeedScrollHeight: 0, chatFeedChildElements: 0 };
  const feed = document.querySelector(CHAT_FEED_SELECTOR);
  return {
    totalNodes: document.getElementsByTagName('*').length,
    chatFeedNodes: feed ? feed.getElementsByTagName('*').length : 0,
    chatFeedScrollHeight: feed ? feed.scrollHeight : 0,
    chatFeedChildElements: feed ? (feed.firstElementChild ?? feed).childElementCount : 0,
  };
}

function feedFigures(activeThreadId: string): SessionHealthCapture['feed'] {
  const items = activeThreadId ? threadFeedItems(activeThreadId) : [];
  const activeRunTurnId = activeThreadId ? threadActiveRun(activeThreadId).turnId : '';
  return {
    itemCount: items.length,
    toolItems: items.filter((item) => item.type === 'tool').length,
    streamingItems: items.filter((item) => item.status === 'streaming' || item.status === 'running').length,
    approxChars: items.reduce((sum, item) => sum + approxChars(item), 0),
    listenerCount: activeThreadId ? threadFeedListenerCount(activeThreadId) : 0,
    activeThreadId,
    activeRunTurnId,
  };
}

function brainFigures(): SessionHealthCapture['brain'] {
  const state = getThreadState();
  const thread = state.activeThread;
  const turns = Array.isArray(thread?.turns) ? thread.turns : [];
  const rawEvents = turns.flatMap((turn) => (Array.isArray(turn.rawEvents) ? (turn.rawEvents as unknown[]) : []));
  const sessions = liveTerminalSessions(rawEvents);
  return {
    threadCount: state.threads.length,
    threadIndexCount: state.threadIndex.length,
    activeThreadId: state.activeThreadId,
    activeThreadTitle: words(thread?.title),
    activeThreadTurns: turns.length,
    activeThreadRawEvents: rawEvents.length,
    activeThreadApproxChars:
      rawEvents.reduce<number>((sum, event) => sum + approxChars(event), 0) +
      turns.reduce<number>((sum, turn) => sum + userMessageChars(turn.userMessage), 0),
    liveTerminalSessionCount: sessions.length,
    liveTerminalSessions: sessions,
    listenerCount: threadListenerCount(),
  };
}

function workspaceFigures(): SessionHealthCapture['workspace'] {
  const state = workspaceStore.get();
  const originals = Object.values(state.originalContentByPath);
  return {
    projectName: state.projectName,
    linkStatus: state.linkStatus,
    syncStatus: state.syncStatus,
    indexStatus: state.indexStatus,
    indexSource: state.indexSource,
    desktopActive: Boolean(state.desktopWorkspace?.active),
    fileTreeNodeCount: countNodes(state.fileTree),
    openTabs: state.openTabs.length,
    openTabContentChars: state.openTabs.reduce((sum, tab) => sum + tab.content.length, 0),
    changeMetaPaths: Object.keys(state.changeMetaByPath).length,
    originalContentPaths: originals.length,
    originalContentChars: originals.reduce((sum, content) => sum + (typeof content === 'string' ? content.length : 0), 0),
    changeHistoryLength: state.changeHistory.length,
    chatChips: Object.values(state.chatChips).reduce((sum, paths) => sum + paths.length, 0),
    listenerCount: workspaceStore.listenerCount(),
  };
}

const perMinute = (counts: Counts, windowMs: number): Counts =>
  Object.fromEntries(Object.entries(counts).map(([name, count]) => [name, twoDecimals((count * 60_000) / windowMs)]));

function activityFigures(previous: SessionHealthCapture | null, uptimeMs: number): SessionHealthCapture['activity'] {
  // A capture kept from an earlier page load is no measure for this one.
  if (previous && previous.uptimeMs > uptimeMs) previous = null;
  const ticks = healthTicks();
  const counters = Object.fromEntries(ACTIVITY_COUNTERS.map((name) => [name, ticks[name] ?? 0]));
  const before = previous?.activity.counters ?? {};
  const deltaSincePrev = Object.fromEntries(ACTIVITY_COUNTERS.map((name) => [name, counters[name] - (before[name] ?? 0)]));
  const windowMsSincePrev = Math.max(1, previous ? uptimeMs - previous.uptimeMs : uptimeMs);
  const windowMsSinceStart = Math.max(1, uptimeMs);
  const tasks = longTaskTotals();
  const previousTasks = previous?.activity.longTasks;
  return {
    counters,
    deltaSincePrev,
    perMinuteSincePrev: perMinute(deltaSincePrev, windowMsSincePrev),
    perMinuteSinceStart: perMinute(counters, windowMsSinceStart),
    windowMsSincePrev,
    windowMsSinceStart,
    longTasks: {
      ...tasks,
      deltaCount: tasks.totalCount - (previousTasks?.totalCount ?? 0),
      deltaDurationMs: tasks.totalDurationMs - (previousTasks?.totalDurationMs ?? 0),
    },
  };
}

export function buildCapture(label: string, previous: SessionHealthCapture | null, surface: 'desktop' | 'web'): SessionHealthCapture {
  const uptimeMs = Math.max(0, Math.round(typeof performance !== 'undefined' ? performance.now() : 0));
  const threads = getThreadState();
  return {
    at: new Date().toISOString(),
    label,
    uptimeMs,
    surface,
    href: typeof location !== 'undefined' ? location.href : '',
    visibility: typeof document !== 'undefined' ? document.visibilityState : 'unknown',
    memory: memoryFigures(),
    dom: domFigures(),
    feed: feedFigures(threads.activeThreadId),
    brain: brainFigures(),
    workspace: workspaceFigures(),
    activity: activityFigures(previous, uptimeMs),
  };
}

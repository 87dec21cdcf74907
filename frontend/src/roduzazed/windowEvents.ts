// The page-window events through which the Roduzazed surfaces tell each other about jobs: the
// lock of a job's coding chats, the core's seating of them, the scroll to a session card, the
// prompt to open a run, the desk opening and the run view's slot layout.

import type { SeatedNotice } from '../core/pageRecords.generated';

export const RODUZAZED_LOCK_EVENT = 'vantor:roduzazed-lock';
export const RODUZAZED_SEATED_EVENT = 'vantor:roduzazed-seated';
export const SCROLL_TO_RODUZAZED_SESSION_EVENT = 'vantor:scroll-to-roduzazed-session';
export const RODUZAZED_RUN_OPEN_PROMPT_EVENT = 'vantor:roduzazed-run-open-prompt';
export const OPEN_RODUZAZED_DESK_EVENT = 'vantor:open-roduzazed-desk';
export const RODUZAZED_SLOT_LAYOUT_EVENT = 'vantor:roduzazed-slot-layout';

export interface RoduzazedLockDetail {
  locked: boolean;
  jobId?: string;
  threadId?: string | null;
  threadIdB?: string | null;
  outcomeIntent?: string;
  projectFolder?: string;
  status?: string;
  runOwner?: string;
}

/** The body of the core's "roduzazed_seated" notify, as its reader read it. */
export type RoduzazedSeatedDetail = SeatedNotice;

export interface ScrollToRoduzazedSessionDetail {
  messageId: string;
  threadId: string;
  jobId: string;
}

/** The part of a job a run list hands to the run opener. */
export interface RunOpenPromptJob {
  id: string;
  threadId: string | null;
  threadIdB: string | null;
  projectFolder: string;
  status: string;
  blocker: string | null;
  summary: string;
  outcomeIntent: string;
}

export interface RoduzazedRunOpenPromptDetail {
  job: RunOpenPromptJob;
  clientX?: number;
  clientY?: number;
}

export type OpenRoduzazedDeskDetail = Record<string, unknown> | null;

/** The run view's slot layout as a job's coding threads change sides; its shape is the run view's. */
export type RoduzazedSlotLayoutDetail = Record<string, unknown>;

export interface RoduzazedWindowEvents {
  [RODUZAZED_LOCK_EVENT]: RoduzazedLockDetail;
  [RODUZAZED_SEATED_EVENT]: RoduzazedSeatedDetail;
  [SCROLL_TO_RODUZAZED_SESSION_EVENT]: ScrollToRoduzazedSessionDetail;
  [RODUZAZED_RUN_OPEN_PROMPT_EVENT]: RoduzazedRunOpenPromptDetail;
  [OPEN_RODUZAZED_DESK_EVENT]: OpenRoduzazedDeskDetail;
  [RODUZAZED_SLOT_LAYOUT_EVENT]: RoduzazedSlotLayoutDetail;
}

export type RoduzazedWindowEventName = keyof RoduzazedWindowEvents;

/** Sends one of the events on the page's window; nothing happens outside a page. */
export function dispatchRoduzazedEvent<K extends RoduzazedWindowEventName>(name: K, detail: RoduzazedWindowEvents[K]): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Hears one of the events; returns the remover. */
export function listenRoduzazedEvent<K extends RoduzazedWindowEventName>(
  name: K,
  handler: (detail: RoduzazedWindowEvents[K]) => void,
): () => void {
  if (typeof window === 'undefined') return () => {};
  const listener = (event: Event) => handler((event as CustomEvent<RoduzazedWindowEvents[K]>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

export const dispatchRoduzazedLock = (detail: RoduzazedLockDetail) => dispatchRoduzazedEvent(RODUZAZED_LOCK_EVENT, detail);
export const dispatchScrollToRoduzazedSession = (detail: ScrollToRoduzazedSessionDetail) =>
  dispatchRoduzazedEvent(SCROLL_TO_RODUZAZED_SESSION_EVENT, detail);
export const dispatchOpenRoduzazedDesk = (options: OpenRoduzazedDeskDetail = null) => dispatchRoduzazedEvent(OPEN_RODUZAZED_DESK_EVENT, options);

/** Asks the window's one run opener to open a run (run lists never open one themselves). */
export function promptRoduzazedRunOpen(
  job: Pick<RunOpenPromptJob, 'id' | 'threadId' | 'threadIdB' | 'projectFolder' | 'status' | 'blocker' | 'summary' | 'outcomeIntent'>,
  at?: { clientX: number; clientY: number },
): void {
  const detail: RoduzazedRunOpenPromptDetail = {
    job: {
      id: job.id,
      threadId: job.threadId,
      threadIdB: job.threadIdB,
      projectFolder: job.projectFolder,
      status: job.status,
      blocker: job.blocker,
      summary: job.summary,
      outcomeIntent: job.outcomeIntent,
    },
  };
  if (at) {
    detail.clientX = at.clientX;
    detail.clientY = at.clientY;
  }
  dispatchRoduzazedEvent(RODUZAZED_RUN_OPEN_PROMPT_EVENT, detail);
}

/** The id of a job's bookend session card in its coding thread. */
export const sessionBookendId = (threadId: string, jobId: string) => `${threadId}:roduzazed-session:${jobId}:bookend`;
/** The id of a job's start session card in its coding thread. */
export const sessionStartId = (threadId: string, jobId: string) => `${threadId}:roduzazed-session:${jobId}:start`;

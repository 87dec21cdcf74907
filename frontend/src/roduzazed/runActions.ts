// The actions every Roduzazed surface offers on a run: open it in a side chat, pause, resume,
// continue its goal in a new job, copy its task; and the one listener per window that opens a
// run when a run list asks for it.
import { useEffect, useRef } from 'react';

import { useOptionalSideChatRooms, type FloatExisting } from '../chat/sideChatRooms';
import { buildRoduzazedProviderSettings, validateRoduzazedProvider } from '../llm/providerRecord';
import type { LlmSettings } from '../llm/types';
import { statusClass, type RoduzazedJob } from './jobRecord';
import { roduzazedJobStore } from './jobStore';
import { cancelRoduzazedJob, pauseRoduzazedJob, resumeRoduzazedJob, startRoduzazedJob, type RoduzazedLlmFields, type StartedRoduzazedJob } from './roduzazedCommands';
import { openRoduzazedSidebar } from './sidebarOpen';
import {
  dispatchRoduzazedLock,
  dispatchScrollToRoduzazedSession,
  listenRoduzazedEvent,
  RODUZAZED_RUN_OPEN_PROMPT_EVENT,
  sessionBookendId,
  type RunOpenPromptJob,
} from './windowEvents';

export { isRoduzazedSidebarOpen, onRoduzazedSidebarOpenedByUser, openRoduzazedSidebar, toggleRoduzazedSidebar, useRoduzazedSidebarOpen } from './sidebarOpen';

export const OPEN_NEEDS_JOB = 'jobId is required.';
export const OPEN_NEEDS_THREAD = 'This run has no chat thread.';
export const RESUME_NEEDS_JOB = 'This Roduzazed run has no job id to resume.';
export const RESUME_NEEDS_FOLDER = 'Open the run’s workspace folder before resuming.';
export const RESUME_NEEDS_THREAD = 'This paused run has no coding thread to resume.';
export const RESUME_NOT_PAUSED = 'Only paused Roduzazed runs can resume.';
export const CONTINUE_NEEDS_OUTCOME = 'This Roduzazed run has no outcome to continue.';
export const CONTINUE_NEEDS_FOLDER = 'Open the run’s workspace folder before continuing.';

/** The side-chat room operations the run actions use. */
export interface RunRooms {
  isSideRoomOpen(id: string): boolean;
  focusSideChat(id: string): void;
  floatExistingChat(input: FloatExisting): Promise<string | null>;
}

/** What a bookend card writer gets when a run is opened after it ended badly. */
export interface RunFinishCard {
  threadId: string;
  jobId: string;
  status: string;
  summary: string;
  outcomeIntent: string;
  projectFolder: string;
}

export type RunFinishCardWriter = (card: RunFinishCard) => Promise<unknown> | unknown;

/** The part of a job that opening it needs. */
export type OpenableJob = Pick<RoduzazedJob, 'id' | 'threadId' | 'threadIdB' | 'projectFolder' | 'status' | 'blocker' | 'summary' | 'outcomeIntent'> &
  Partial<Pick<RoduzazedJob, 'kind'>>;

export interface OpenRunOptions {
  rooms: RunRooms;
  writeFinishCard?: RunFinishCardWriter;
  /** Waits before a later scroll; the window's timer unless given. */
  later?: (run: () => void, ms: number) => void;
}

const ROOM_STATUSES = new Set(['running', 'blocked', 'starting', 'paused']);
const FINISH_CARD_STATUSES = new Set(['failed', 'cancelled', 'blocked']);
const SCROLL_AGAIN_MS = [120, 420];
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const defaultLater = (run: () => void, ms: number) => {
  setTimeout(run, ms);
};

function scrollToBookend(threadId: string, jobId: string, later: OpenRunOptions['later'] = defaultLater): void {
  const scroll = () => dispatchScrollToRoduzazedSession({ messageId: sessionBookendId(threadId, jobId), threadId, jobId });
  scroll();
  for (const ms of SCROLL_AGAIN_MS) later(scroll, ms);
}

/** Shows a run's coding chat: focuses its open side chat, else floats it as one. */
export async function openRoduzazedRun(job: OpenableJob, options: OpenRunOptions): Promise<void> {
  const jobId = text(job.id);
  if (!jobId) throw new Error(OPEN_NEEDS_JOB);
  const threadId = text(job.threadId);
  if (!threadId) throw new Error(OPEN_NEEDS_THREAD);
  const { rooms } = options;
  if (rooms.isSideRoomOpen(threadId)) {
    rooms.focusSideChat(threadId);
  } else {
    const input: FloatExisting = { threadId, folder: text(job.projectFolder) || undefined, focus: true };
    if (ROOM_STATUSES.has(job.status)) {
      input.roduzazedJobId = jobId;
      input.roduzazedStatus = job.status;
      if (text(job.threadIdB)) input.roduzazedThreadIdB = text(job.threadIdB);
    }
    await rooms.floatExistingChat(input);
  }
  if (options.writeFinishCard && FINISH_CARD_STATUSES.has(job.status)) {
    try {
      await options.writeFinishCard({
        threadId,
        jobId,
        status: job.status,
        summary: text(job.blocker) || text(job.summary),
        outcomeIntent: text(job.outcomeIntent),
        projectFolder: text(job.projectFolder),
      });
    } catch (error) {
      console.warn('[roduzazed] Failed to ensure session finish card:', error);
    }
  }
  scrollToBookend(threadId, jobId, options.later);
}

/** Pauses a running job, then refreshes the list; a failure only refreshes. */
export async function pauseRoduzazedRun(jobId: string, refresh: () => Promise<void> = () => roduzazedJobStore.refresh()): Promise<void> {
  try {
    await pauseRoduzazedJob(jobId);
  } catch (error) {
    console.warn('[roduzazed] Pause failed:', error);
  }
  await refresh();
}

/**
 * Cancels a running job or a held takeover (its coding turns stop, it ends cancelled), then refreshes the
 * list; a failure is thrown after the refresh.
 */
export async function cancelRoduzazedRun(jobId: string, refresh: () => Promise<void> = () => roduzazedJobStore.refresh()): Promise<void> {
  try {
    await cancelRoduzazedJob(jobId);
  } finally {
    await refresh();
  }
}

export interface ResumeRunOptions {
  rooms: RunRooms;
  /** The resolved LLM request fields of the window's settings. */
  llm: RoduzazedLlmFields;
  /** The folder to use when the job has none (the window's open folder). */
  folder?: string | null;
}

export interface ResumedRun {
  ok: true;
  jobId: string;
  threadId: string;
  folder: string;
  outcomeIntent: string;
}

/** The resolved LLM request fields of the window's settings, as start and resume send them. */
export function roduzazedLlmFields(settings: LlmSettings, options: { idToken?: string } = {}): RoduzazedLlmFields {
  const record = buildRoduzazedProviderSettings(settings, options);
  const fields: RoduzazedLlmFields = { apiKey: text(record.apiKey), model: text(record.model), provider: text(record.provider) || 'openrouter' };
  if (text(record.endpoint)) fields.endpoint = text(record.endpoint);
  if (text(record.byokKey)) fields.byokKey = text(record.byokKey);
  if (text(record.openRouterApiKey)) fields.openRouterApiKey = text(record.openRouterApiKey);
  return fields;
}

function checkLlm(llm: RoduzazedLlmFields): void {
  validateRoduzazedProvider({ ...llm });
}

type ResumableJob = OpenableJob & Pick<RoduzazedJob, 'kind'>;

/** Picks a paused run back up in its coding chat. */
export async function resumeRoduzazedRun(job: ResumableJob, options: ResumeRunOptions): Promise<ResumedRun> {
  const jobId = text(job.id);
  if (!jobId) throw new Error(RESUME_NEEDS_JOB);
  const folder = text(job.projectFolder) || text(options.folder);
  if (!folder) throw new Error(RESUME_NEEDS_FOLDER);
  const threadId = text(job.threadId);
  if (!threadId) throw new Error(RESUME_NEEDS_THREAD);
  checkLlm(options.llm);
  if (job.status !== 'paused') throw new Error(RESUME_NOT_PAUSED);
  const lite = job.kind === 'lite';
  if (!lite) await openRoduzazedRun({ ...job, id: jobId, threadId, projectFolder: folder, status: 'paused' }, { rooms: options.rooms });
  const resumed = await resumeRoduzazedJob({
    jobId,
    projectFolder: folder,
    threadId,
    apiKey: options.llm.apiKey,
    model: options.llm.model,
    provider: options.llm.provider,
    endpoint: options.llm.endpoint,
    byokKey: options.llm.byokKey,
  });
  const outcomeIntent = text(job.outcomeIntent);
  if (!lite) {
    dispatchRoduzazedLock({ locked: true, jobId, threadId, outcomeIntent, projectFolder: folder, status: 'running', runOwner: 'vantor_host' });
    openRoduzazedSidebar();
  }
  return { ok: true, jobId: resumed.jobId || jobId, threadId, folder, outcomeIntent };
}

export interface ContinueGoalOptions {
  llm: RoduzazedLlmFields;
  outcome?: string | null;
  folder?: string | null;
}

/** Starts a new job on a finished run's goal. */
export async function continueRoduzazedGoal(
  job: Pick<RoduzazedJob, 'outcomeIntent' | 'projectFolder'>,
  options: ContinueGoalOptions,
): Promise<StartedRoduzazedJob> {
  const outcomeIntent = text(options.outcome) || text(job.outcomeIntent);
  if (!outcomeIntent) throw new Error(CONTINUE_NEEDS_OUTCOME);
  const projectFolder = text(options.folder) || text(job.projectFolder);
  if (!projectFolder) throw new Error(CONTINUE_NEEDS_FOLDER);
  checkLlm(options.llm);
  const started = await startRoduzazedJob({ ...options.llm, projectFolder, outcomeIntent, notesForCodingAgentSupervisor: '' });
  if (started.jobId) {
    dispatchRoduzazedLock({
      locked: true,
      jobId: started.jobId,
      threadId: started.threadId,
      threadIdB: started.threadIdB,
      outcomeIntent,
      projectFolder,
      status: 'running',
      runOwner: 'vantor_host',
    });
  }
  openRoduzazedSidebar();
  return started;
}

/** The task text "Copy task" puts on the clipboard: the goal with white space collapsed. */
export const roduzazedTaskText = (job: Pick<RoduzazedJob, 'outcomeIntent'>) => job.outcomeIntent.replace(/\s+/g, ' ').trim();

/** Copies the job's goal; false when it has none. `copy` is the page's clipboard helper. */
export async function copyRoduzazedTask(
  job: Pick<RoduzazedJob, 'outcomeIntent'>,
  copy: (value: string) => Promise<void> = (value) => navigator.clipboard.writeText(value),
): Promise<boolean> {
  const task = roduzazedTaskText(job);
  if (!task) return false;
  await copy(task);
  return true;
}

export interface RunOpenPromptOptions {
  rooms: () => RunRooms | null;
  writeFinishCard?: RunFinishCardWriter;
  later?: OpenRunOptions['later'];
}

/**
 * The window's run opener: focuses a run's open side chat (and scrolls to its card) or opens the
 * run; prompts that come while one is opening are ignored. Returns the prompt handler.
 */
export function createRunOpenPromptHandler(options: RunOpenPromptOptions): (job: RunOpenPromptJob) => Promise<void> {
  let opening = false;
  return async (job) => {
    const rooms = options.rooms();
    if (opening || !rooms || !job) return;
    opening = true;
    try {
      const threadId = text(job.threadId);
      if (threadId && text(job.id) && rooms.isSideRoomOpen(threadId)) {
        rooms.focusSideChat(threadId);
        scrollToBookend(threadId, text(job.id), options.later);
      } else {
        await openRoduzazedRun(job, { rooms, writeFinishCard: options.writeFinishCard, later: options.later });
      }
    } catch (error) {
      console.warn('[roduzazed] Failed to open run:', error);
    } finally {
      opening = false;
    }
  };
}

/**
 * Mounts the window's one run opener; call it once per window. It uses the side-chat rooms of the
 * surrounding provider unless given others.
 */
export function useRoduzazedRunOpenPrompt(given?: RunRooms | null, writeFinishCard?: RunFinishCardWriter): void {
  const provided = useOptionalSideChatRooms();
  const rooms = given ?? provided;
  const latest = useRef({ rooms, writeFinishCard });
  latest.current = { rooms, writeFinishCard };
  useEffect(() => {
    const handle = createRunOpenPromptHandler({
      rooms: () => latest.current.rooms,
      writeFinishCard: (card) => latest.current.writeFinishCard?.(card),
    });
    return listenRoduzazedEvent(RODUZAZED_RUN_OPEN_PROMPT_EVENT, (detail) => {
      if (detail?.job) void handle(detail.job);
    });
  }, []);
}

export const isLiveRun = (job: Pick<RoduzazedJob, 'status'>) => statusClass(job) === 'live';

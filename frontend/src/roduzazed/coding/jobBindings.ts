// What the window's coding responder remembers of each job: its coding
// threads (slots A and B), its run owner, and whether the window stopped it,
// it settled, or its end card was written. Binding, stopping, cancelling and
// settling go through here, so each path runs at most once per job state.
import type { ReleaseNotice, SeatedNotice } from '../../core/pageRecords.generated';
import { isObject, text } from '../../feed/feedItem';
import { stopHostChatTurn } from '../../turn/hostTurn/hostTurnCommands';
import { settleJobRuns } from '../../turn/hostTurn/hostTurnRuns';
import { activateYoloMode, isChatYolo, setChatYolo, setYoloAll } from '../../turn/turnSettings';
import { roduzazedJobStore } from '../jobStore';
import { forgetRoduzazedSlotTopology } from '../run/slotTopology';
import { dispatchRoduzazedLock, type RoduzazedLockDetail } from '../windowEvents';
import { writeSessionCard } from './sessionCards';

export interface JobSlots {
  a: string;
  b: string;
}

const slots = new Map<string, JobSlots>();
const owners = new Map<string, string>();
/** Jobs the window stopped (a cancel, a kill). */
export const stoppedJobs = new Set<string>();
export const settledJobs = new Set<string>();
/** Jobs whose end is done with: no paused card may follow. */
export const endCardJobs = new Set<string>();
/** Jobs whose finish wrote its card; a second finish changes nothing. */
export const finishedJobs = new Set<string>();

/** A job's run ended: the run view forgets its slot layout. */
export const forgetTopology = (jobId: string) => forgetRoduzazedSlotTopology(jobId);

export const jobSlots = (jobId: string): JobSlots | null => slots.get(jobId) ?? null;
export const slotA = (jobId: string): string => slots.get(jobId)?.a ?? '';
export const jobOwner = (jobId: string): string => owners.get(jobId) ?? '';

export function bindSlots(jobId: string, a: string, b = ''): void {
  const known = slots.get(jobId);
  slots.set(jobId, { a: a || known?.a || '', b: b || known?.b || '' });
}

export function forgetSlots(jobId: string): void {
  slots.delete(jobId);
}

export function recordOwner(jobId: string, owner: string): void {
  if (owner) owners.set(jobId, owner);
}

export function forgetOwner(jobId: string): void {
  owners.delete(jobId);
}

/** The job whose slot A or B is the thread, or "". */
export function jobOfThread(threadId: string): string {
  for (const [jobId, bound] of slots) if (bound.a === threadId || bound.b === threadId) return jobId;
  return '';
}

/** The YOLO flags a job found when it took its chats (the page's and each thread's), put back when it lets go. */
const yoloBefore = new Map<string, { page: boolean; chats: [string, boolean][] }>();

/** YOLO on for the page and both threads, and the settings' YOLO mode, while the job holds them. */
export function yoloForJobThreads(jobId: string, a: string, b: string): void {
  if (jobId && !yoloBefore.has(jobId)) {
    const threads = [a, b].filter((id, index, all) => id && all.indexOf(id) === index);
    yoloBefore.set(jobId, { page: isChatYolo(), chats: threads.map((id) => [id, isChatYolo(id)]) });
  }
  setYoloAll(true);
  if (a) setChatYolo(a, true);
  if (b) setChatYolo(b, true);
  activateYoloMode();
}

/** A job let go of its chats: each is as SAFE or YOLO as before the job, and so is the page. */
function restoreYolo(jobId: string): void {
  const before = yoloBefore.get(jobId);
  if (!before) return;
  yoloBefore.delete(jobId);
  for (const [id, on] of before.chats) setChatYolo(id, on);
  setYoloAll(before.page);
}

export function sendLock(jobId: string, detail: Omit<RoduzazedLockDetail, 'jobId'>): void {
  if (detail.locked === false) restoreYolo(jobId);
  dispatchRoduzazedLock({ ...detail, jobId });
}

/** A lock event: a locked job with both ids binds slot A (and B when given) and records its owner. */
export function bindFromLock(detail: unknown): void {
  if (!isObject(detail) || detail.locked !== true) return;
  const jobId = text(detail.jobId);
  const threadId = text(detail.threadId);
  if (!jobId || !threadId) return;
  bindSlots(jobId, threadId, text(detail.threadIdB));
  recordOwner(jobId, text(detail.runOwner));
  const outcome = text(detail.outcomeIntent);
  if (outcome) goals.set(jobId, { outcome, folder: text(detail.projectFolder) });
  if (awaitingStartCard.has(jobId) && outcome) writeStartCard(jobId);
}

/** The goal of each job as its lock (or the job list) told it, for the start card. */
const goals = new Map<string, { outcome: string; folder: string }>();
/** Jobs seated afresh whose start card waits for their goal. */
const awaitingStartCard = new Set<string>();

function goalOf(jobId: string): { outcome: string; folder: string } | null {
  const known = goals.get(jobId);
  if (known) return known;
  const job = roduzazedJobStore.getJob(jobId);
  return job?.outcomeIntent ? { outcome: job.outcomeIntent, folder: job.projectFolder } : null;
}

/** The start card of a job seated afresh, once its goal is known; none for a job the window stopped. */
function writeStartCard(jobId: string): void {
  const goal = goalOf(jobId);
  const threadId = slotA(jobId);
  if (!goal || !threadId) {
    awaitingStartCard.add(jobId);
    return;
  }
  awaitingStartCard.delete(jobId);
  if (stoppedJobs.has(jobId)) return;
  try {
    writeSessionCard({ threadId, jobId, status: 'started', outcomeIntent: goal.outcome, projectFolder: goal.folder });
  } catch (error) {
    console.warn('[roduzazed-coding] failed to append Roduzazed session card:', error);
  }
}

/**
 * The core seated a job's two threads: bind them, YOLO on, and lock the job's chats. The seating
 * is the job's attach to this window, so it also writes the resumed divider of a resumed job, or
 * the start card of a fresh one (as soon as its goal is known).
 */
export function bindFromSeated(seated: SeatedNotice): void {
  const jobId = seated.jobId.trim();
  const a = seated.threadId.trim();
  const b = seated.threadIdB.trim();
  if (!jobId || !a || !b) return;
  const owner = seated.runOwner;
  bindSlots(jobId, a, b);
  recordOwner(jobId, owner);
  settledJobs.delete(jobId);
  endCardJobs.delete(jobId);
  finishedJobs.delete(jobId);
  yoloForJobThreads(jobId, a, b);
  sendLock(jobId, { locked: true, projectFolder: seated.rootPath.trim(), threadId: a, threadIdB: b, status: 'running', runOwner: owner });
  if (seated.resume) {
    awaitingStartCard.delete(jobId);
    try {
      writeSessionCard({ threadId: a, jobId, status: 'resumed', hasSeal: true });
    } catch (error) {
      console.warn('[roduzazed-coding] failed to append Roduzazed session card:', error);
    }
    return;
  }
  writeStartCard(jobId);
}

/** Stops the host turns of both coding threads and drops the job's waiting questions and approvals. */
export function stopJobThreads(jobId: string): void {
  const bound = slots.get(jobId);
  const stop = (threadId: string) => void stopHostChatTurn(threadId).catch((error) => console.warn('[roduzazed-coding] failed to stop coding turn:', error));
  if (bound?.a) stop(bound.a);
  if (bound?.b && bound.b !== bound.a) stop(bound.b);
  settleJobRuns(jobId);
}

/** Cancels a job from the window: stopped, its threads stopped, its layout forgotten, its chats unlocked. */
export function cancelJob(jobId: string): void {
  stoppedJobs.add(jobId);
  stopJobThreads(jobId);
  forgetTopology(jobId);
  const bound = slots.get(jobId);
  sendLock(jobId, { locked: false, status: 'cancelled', runOwner: jobOwner(jobId) || undefined, threadId: bound?.a || null, threadIdB: bound?.b || null });
}

/** The core released a job: a pause keeps it locked (unless it already ended), any other end settles and unlocks it. */
export function settleRelease(jobId: string, completion: Pick<ReleaseNotice['completion'], 'status' | 'threadId'>): void {
  if (!jobId) return;
  const bound = slots.get(jobId);
  const threadId = text(completion.threadId) || bound?.a || '';
  const status = text(completion.status).toLowerCase() || 'done';
  stoppedJobs.delete(jobId);
  if (status === 'paused') {
    if (!endCardJobs.has(jobId)) {
      sendLock(jobId, { locked: true, status: 'paused', threadId: threadId || null, threadIdB: bound?.b || null, runOwner: jobOwner(jobId) || undefined });
    }
    return;
  }
  settledJobs.add(jobId);
  endCardJobs.add(jobId);
  const owner = jobOwner(jobId);
  forgetOwner(jobId);
  sendLock(jobId, { locked: false, status, threadId: threadId || null, threadIdB: bound?.b || null, runOwner: owner || undefined });
}

export function resetJobBindingsForTests(): void {
  slots.clear();
  yoloBefore.clear();
  owners.clear();
  stoppedJobs.clear();
  settledJobs.clear();
  endCardJobs.clear();
  finishedJobs.clear();
  goals.clear();
  awaitingStartCard.clear();
}

// The runs the core's job table no longer holds (after a reload or an app restart): found through
// the workspace's coding threads stamped with a job id, grouped per job. Each job's threads keep its
// latest record (`roduzazedRun` in their metadata, written by the core as the job starts, pauses and
// ends), so a finished run comes back with its goal and state; a paused one also needs its seal to be
// resumed. A thread stamped before records were kept has only its seal to go by.
import { readRoduzazedJobEntry } from '../core/pageRecords.generated';
import type { BrainIndex, ListedThread } from '../threads/brainCommands';
import { dateValue } from '../threads/threadRecords';
import { DISCONNECT_REASON, EMPTY_DISK_PULSE, NO_USAGE, normaliseRoduzazedJob, PAUSED_DISCONNECTED, statusClass, type RoduzazedJob } from './jobRecord';

export const KEPT_RUNS_UNAVAILABLE = '[roduzazed] kept runs unavailable; last known shelf stands.';
/** The title the core gives a job's first coding thread. */
export const RODUZAZED_THREAD_TITLE = 'Roduzazed';
/** The metadata key of the record a coding thread keeps of its job. */
export const KEPT_RUN_KEY = 'roduzazedRun' as const;
/** The blocker of a run that was still running when the app went away without sealing it. */
export const INTERRUPTED_BLOCKER = 'Interrupted when Quorvex quit.';

export interface StampedJob {
  jobId: string;
  /** The first coding thread: the one titled "Roduzazed", else the earliest created. */
  threadId: string;
  threadIdB: string | null;
  /** The creation time of the first coding thread (0 when unknown). */
  startedAtMs: number;
  /** The record the threads keep of the job (the first thread's, else the other's); null when none. */
  kept: RoduzazedJob | null;
}

interface StampedThread {
  id: string;
  jobId: string;
  titled: boolean;
  createdMs: number;
  order: number;
  kept: RoduzazedJob | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The index's thread lists: its chats and, kept apart by the core, the job coding threads. */
function listedThreadsOf(answer: BrainIndex | null): readonly ListedThread[] {
  if (!isObject(answer)) return [];
  return [answer.threads, answer.roduzazedThreads].flatMap((list) => (Array.isArray(list) ? list : []));
}

/** The job record a thread keeps, when it is a record of that job. */
function keptRecordOf(raw: ListedThread, jobId: string): RoduzazedJob | null {
  const entry = readRoduzazedJobEntry(raw[KEPT_RUN_KEY]);
  const kept = entry && normaliseRoduzazedJob(entry);
  return kept && kept.id === jobId ? kept : null;
}

function stampedThreadsOf(answer: BrainIndex | null): StampedThread[] {
  const list = listedThreadsOf(answer);
  const out: StampedThread[] = [];
  list.forEach((raw, order) => {
    if (!isObject(raw)) return;
    const id = text(raw.id);
    const jobId = text(raw.roduzazedJobId);
    if (!id || !jobId) return;
    out.push({ id, jobId, titled: text(raw.title) === RODUZAZED_THREAD_TITLE, createdMs: dateValue(raw.createdAt), order, kept: keptRecordOf(raw, jobId) });
  });
  return out;
}

/** Titled first, then earliest created, then as listed. */
const firstThreadOrder = (a: StampedThread, b: StampedThread) =>
  Number(b.titled) - Number(a.titled) || (a.createdMs || Infinity) - (b.createdMs || Infinity) || a.order - b.order;

/** The jobs of a loaded thread index, one entry per job id, in the order first listed. */
export function stampedJobsOf(answer: BrainIndex | null): StampedJob[] {
  const byJob = new Map<string, StampedThread[]>();
  for (const thread of stampedThreadsOf(answer)) {
    const group = byJob.get(thread.jobId) ?? [];
    if (!group.some((known) => known.id === thread.id)) group.push(thread);
    byJob.set(thread.jobId, group);
  }
  return Array.from(byJob, ([jobId, threads]) => {
    const ordered = [...threads].sort(firstThreadOrder);
    const [first, second] = ordered;
    const kept = ordered.find((thread) => thread.kept)?.kept ?? null;
    return { jobId, threadId: first.id, threadIdB: second?.id ?? null, startedAtMs: first.createdMs, kept };
  });
}

/** The stamped jobs worth asking about: neither known to the store nor deleted by the user. */
export function unknownStampedJobs(jobs: readonly StampedJob[], known: ReadonlySet<string>, deleted: ReadonlySet<string>): StampedJob[] {
  return jobs.filter((job) => !known.has(job.jobId) && !deleted.has(job.jobId));
}

/** Whether the job's record can only be told with its seal (a paused or unfinished run, or no record). */
export function needsSealCheck(job: StampedJob): boolean {
  return !job.kept || statusClass(job.kept) !== 'settled';
}

/** A paused run known only by its seal: the record of its threads, as if its coding threads kept one. */
function sealedOnlyRecord(job: StampedJob, projectFolder: string): RoduzazedJob {
  const made = normaliseRoduzazedJob({
    id: job.jobId,
    status: 'paused',
    outcomeIntent: '',
    summary: PAUSED_DISCONNECTED,
    projectFolder,
    runOwner: '',
    kind: 'full',
    threadId: job.threadId,
    threadIdB: job.threadIdB,
    pauseReason: DISCONNECT_REASON,
    rounds: 0,
    startedAtMs: job.startedAtMs,
    hasSeal: true,
    diskPulse: EMPTY_DISK_PULSE,
    usage: NO_USAGE,
  });
  if (!made) throw new Error('a stamped job always has an id');
  return made;
}

/**
 * The record to shelve for a job the core no longer holds, or null when there is nothing to show
 * (no kept record and no seal). `sealed` says whether its seal is on disk (asked only when
 * needsSealCheck); the threads found are the job's threads.
 */
export function keptRunRecord(job: StampedJob, projectFolder: string, sealed: boolean): RoduzazedJob | null {
  const threads = { threadId: job.threadId, threadIdB: job.threadIdB };
  const kept = job.kept;
  if (!kept) {
    if (!sealed) return null;
    return sealedOnlyRecord(job, projectFolder);
  }
  const base = { ...kept, ...threads, projectFolder: kept.projectFolder || projectFolder, startedAtMs: kept.startedAtMs || job.startedAtMs, liveActor: null };
  const kind = statusClass(kept);
  if (kind === 'settled') return { ...base, hasSeal: false };
  if (kind === 'paused') return { ...base, hasSeal: sealed };
  // Still running when the app went away: its run sealed it on the way out, or it was cut off.
  if (sealed) return { ...base, status: 'paused', pauseReason: DISCONNECT_REASON, summary: PAUSED_DISCONNECTED, blocker: null, hasSeal: true };
  return { ...base, status: 'failed', summary: '', blocker: INTERRUPTED_BLOCKER, pauseReason: null, hasSeal: false };
}

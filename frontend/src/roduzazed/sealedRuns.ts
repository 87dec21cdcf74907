// The paused jobs the core keeps only as a seal (after an app restart): found through the
// workspace's coding threads stamped with a job id, grouped per job, and shelved as paused runs.
import { dateValue, roduzazedJobOf } from '../threads/threadRecords';
import { DISCONNECT_REASON, normaliseRoduzazedJob, PAUSED_DISCONNECTED, type RoduzazedJob } from './jobRecord';

export const SEALED_RUNS_UNAVAILABLE = '[roduzazed] sealed runs unavailable; last known shelf stands.';
/** The title the core gives a job's first coding thread. */
export const RODUZAZED_THREAD_TITLE = 'Roduzazed';

export interface StampedJob {
  jobId: string;
  /** The first coding thread: the one titled "Roduzazed", else the earliest created. */
  threadId: string;
  threadIdB: string | null;
  /** The creation time of the first coding thread (0 when unknown). */
  startedAtMs: number;
}

interface StampedThread {
  id: string;
  jobId: string;
  titled: boolean;
  createdMs: number;
  order: number;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The index's thread lists: its chats and, kept apart by the core, the job coding threads. */
function listedThreadsOf(answer: unknown): unknown[] {
  if (!isObject(answer)) return [];
  return [answer.threads, answer.roduzazedThreads].flatMap((list) => (Array.isArray(list) ? list : []));
}

function stampedThreadsOf(answer: unknown): StampedThread[] {
  const list = listedThreadsOf(answer);
  const out: StampedThread[] = [];
  list.forEach((raw, order) => {
    if (!isObject(raw)) return;
    const id = text(raw.id);
    const jobId = roduzazedJobOf(raw);
    if (!id || !jobId) return;
    out.push({ id, jobId, titled: text(raw.title) === RODUZAZED_THREAD_TITLE, createdMs: dateValue(raw.createdAt), order });
  });
  return out;
}

/** Titled first, then earliest created, then as listed. */
const firstThreadOrder = (a: StampedThread, b: StampedThread) =>
  Number(b.titled) - Number(a.titled) || (a.createdMs || Infinity) - (b.createdMs || Infinity) || a.order - b.order;

/** The jobs of a loaded thread index, one entry per job id, in the order first listed. */
export function stampedJobsOf(answer: unknown): StampedJob[] {
  const byJob = new Map<string, StampedThread[]>();
  for (const thread of stampedThreadsOf(answer)) {
    const group = byJob.get(thread.jobId) ?? [];
    if (!group.some((known) => known.id === thread.id)) group.push(thread);
    byJob.set(thread.jobId, group);
  }
  return Array.from(byJob, ([jobId, threads]) => {
    const [first, second] = [...threads].sort(firstThreadOrder);
    return { jobId, threadId: first.id, threadIdB: second?.id ?? null, startedAtMs: first.createdMs };
  });
}

/** The stamped jobs worth asking about: neither known to the store nor deleted by the user. */
export function unknownStampedJobs(jobs: readonly StampedJob[], known: ReadonlySet<string>, deleted: ReadonlySet<string>): StampedJob[] {
  return jobs.filter((job) => !known.has(job.jobId) && !deleted.has(job.jobId));
}

/** The paused record of a job whose seal the core still holds. */
export function sealedRunRecord(job: StampedJob, projectFolder: string): RoduzazedJob {
  const record = normaliseRoduzazedJob({
    id: job.jobId,
    status: 'paused',
    pauseReason: DISCONNECT_REASON,
    summary: PAUSED_DISCONNECTED,
    hasSeal: true,
    threadId: job.threadId,
    threadIdB: job.threadIdB,
    projectFolder,
    kind: 'full',
    startedAtMs: job.startedAtMs,
    outcomeIntent: '',
  });
  if (!record) throw new Error('a stamped job always has an id');
  return record;
}

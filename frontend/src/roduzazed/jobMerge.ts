// The pure steps of the job list: putting a record on the shelf of seen jobs, laying the core's
// live entries over the shelf, and sorting the result into running, held, Lite and past runs.
import { isActiveJob, statusClass, type RoduzazedJob } from './jobRecord';
import { mergeUsage } from './runFormat';

export interface ShelfInput {
  job: RoduzazedJob;
  /** Whether the record carried a seal flag of its own (true or false) rather than none. */
  sealGiven: boolean;
}

const isSettled = (job: RoduzazedJob) => statusClass(job) === 'settled';

/** Whether a record may sit on the shelf: settled or paused, not a Lite job, not deleted. */
export function shelvable(job: RoduzazedJob, deleted: ReadonlySet<string>): boolean {
  return Boolean(job.id) && statusClass(job) !== 'live' && job.kind !== 'lite' && !deleted.has(job.id);
}

/**
 * The shelf with `input` put on it. An existing record is kept when it is settled and the new one
 * is not; otherwise the new one replaces it, with its empty texts filled from the old one.
 */
export function shelve(
  shelf: ReadonlyMap<string, RoduzazedJob>,
  input: ShelfInput,
  deleted: ReadonlySet<string>,
  now: number,
): Map<string, RoduzazedJob> {
  const next = new Map(shelf);
  const { job } = input;
  if (!shelvable(job, deleted)) return next;
  const old = shelf.get(job.id);
  if (!old) {
    next.set(job.id, job);
    return next;
  }
  if (isSettled(old) && !isSettled(job)) return next;
  next.set(job.id, {
    ...job,
    outcomeIntent: job.outcomeIntent || old.outcomeIntent,
    projectFolder: job.projectFolder || old.projectFolder,
    threadId: job.threadId ?? old.threadId,
    threadIdB: job.threadIdB ?? old.threadIdB,
    pauseReason: job.pauseReason ?? old.pauseReason,
    startedAtMs: job.startedAtMs || old.startedAtMs || now,
    finishedAtMs: job.finishedAtMs ?? old.finishedAtMs ?? (isSettled(job) ? now : null),
    hasSeal: input.sealGiven ? job.hasSeal : old.hasSeal,
    diskPulse: job.diskPulse.hasActivity || !old.diskPulse.hasActivity ? job.diskPulse : old.diskPulse,
    usage: mergeUsage(job.usage, old.usage),
  });
  return next;
}

/** A live entry laid over the shelf's record of the same job. */
function overShelf(live: RoduzazedJob, shelved: RoduzazedJob | undefined): RoduzazedJob {
  if (!shelved) return live;
  if (isSettled(shelved) && !isSettled(live)) return shelved;
  return {
    ...live,
    threadId: live.threadId ?? shelved.threadId,
    threadIdB: live.threadIdB ?? shelved.threadIdB,
    diskPulse: live.diskPulse.hasActivity ? live.diskPulse : shelved.diskPulse,
    usage: mergeUsage(live.usage, shelved.usage),
  };
}

const newestStart = (a: RoduzazedJob, b: RoduzazedJob) => b.startedAtMs - a.startedAtMs;
const newestEnd = (a: RoduzazedJob, b: RoduzazedJob) => (b.finishedAtMs ?? b.startedAtMs) - (a.finishedAtMs ?? a.startedAtMs);

export interface MergedJobs {
  jobs: RoduzazedJob[];
  /** Running full and design jobs: the first group of `jobs`. */
  runningCount: number;
}

/** Running full/design jobs, paused ones, active Lite jobs, then the rest; each group in its order. */
export function sortJobs(list: readonly RoduzazedJob[]): MergedJobs {
  const running: RoduzazedJob[] = [];
  const paused: RoduzazedJob[] = [];
  const lite: RoduzazedJob[] = [];
  const rest: RoduzazedJob[] = [];
  for (const job of list) {
    const kind = statusClass(job);
    if (job.kind === 'lite' && isActiveJob(job)) lite.push(job);
    else if (job.kind !== 'lite' && kind === 'live') running.push(job);
    else if (job.kind !== 'lite' && kind === 'paused') paused.push(job);
    else rest.push(job);
  }
  running.sort(newestStart);
  paused.sort(newestStart);
  rest.sort(newestEnd);
  return { jobs: [...running, ...paused, ...lite, ...rest], runningCount: running.length };
}

/** The shown list: the shelf, with the live entries laid over it, deleted jobs left out. */
export function mergeJobs(
  shelf: ReadonlyMap<string, RoduzazedJob>,
  live: readonly RoduzazedJob[],
  deleted: ReadonlySet<string>,
): MergedJobs {
  const shown = new Map<string, RoduzazedJob>();
  for (const [id, job] of shelf) if (!deleted.has(id)) shown.set(id, job);
  for (const entry of live) {
    if (deleted.has(entry.id)) continue;
    shown.set(entry.id, overShelf(entry, shelf.get(entry.id)));
  }
  return sortJobs(Array.from(shown.values()));
}

/** The deleted ids that are still held somewhere (so that they stay hidden). */
export function deletedStillHeld(deleted: ReadonlySet<string>, held: readonly Iterable<string>[]): Set<string> {
  const seen = new Set<string>();
  for (const ids of held) for (const id of ids) seen.add(id);
  return new Set(Array.from(deleted).filter((id) => seen.has(id)));
}

// The window's record of one Roduzazed job: every job the core lists (its table's entries, and the
// record a job's coding threads keep of it) is read from that one record into this shape, with the
// core's older status texts rewritten to the ones the window shows. Also the status classes and
// labels every Roduzazed surface shares.
import type { RoduzazedJobTable } from '../core/pageRecords.generated';

export interface DiskPulse {
  created: number;
  edited: number;
  deleted: number;
  files: number;
  addedLines: number;
  removedLines: number;
  hasActivity: boolean;
}

export interface RoduzazedUsage {
  promptTokens: number;
  completionTokens: number;
  cachedTokens: number;
  totalTokens: number;
  freshPromptTokens: number;
  wakeCount: number;
  /** Dollars; null when the core sent no finite cost. */
  cost: number | null;
}

export type RoduzazedJobKind = 'full' | 'lite' | 'design';
export type RoduzazedStatusClass = 'live' | 'paused' | 'settled';

export interface RoduzazedJob {
  id: string;
  status: string;
  outcomeIntent: string;
  summary: string;
  projectFolder: string;
  runOwner: string;
  kind: RoduzazedJobKind;
  briefing: string;
  liveActor: string | null;
  threadId: string | null;
  threadIdB: string | null;
  rounds: number;
  blocker: string | null;
  startedAtMs: number;
  finishedAtMs: number | null;
  pauseReason: string | null;
  hasSeal: boolean;
  diskPulse: DiskPulse;
  usage: RoduzazedUsage | null;
}

export const RUN_OWNER_HOST = 'vantor_host';
export const RUN_OWNER_PEER = 'tolvaris_peer';
export const DISCONNECT_REASON = 'disconnect';
export const PAUSED_DISCONNECTED = 'Paused. Quorvex disconnected.';

/** The pulse of a run that changed nothing on disk; shared by every such record. */
export const EMPTY_DISK_PULSE: DiskPulse = Object.freeze({
  created: 0,
  edited: 0,
  deleted: 0,
  files: 0,
  addedLines: 0,
  removedLines: 0,
  hasActivity: false,
});

/** One job as the core lists it: an entry of its job table, or the record a job's coding threads keep. */
export type JobEntry = RoduzazedJobTable['jobs'][number];
/** The usage of a job as the core writes it in its entries, reports and events. */
export type RoduzazedUsageEntry = JobEntry['usage'];
/** The disk pulse of a job as the core writes it. */
export type DiskPulseEntry = JobEntry['diskPulse'];

/** The usage of a job that has counted nothing yet, as the core writes it. */
export const NO_USAGE: RoduzazedUsageEntry = Object.freeze({ promptTokens: 0, completionTokens: 0, totalTokens: 0, cachedTokens: 0, wakeCount: 0, cost: 0 });

const text = (value: string | null | undefined) => (value ?? '').trim();
const orNull = (value: string) => (value ? value : null);

/** A whole number ≥ 0: fractions rounded down, anything unreadable or negative is 0. */
function count(value: number | null | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
}

function milliseconds(value: number | null | undefined): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null;
}

export function normaliseDiskPulse(pulse: DiskPulseEntry | null | undefined): DiskPulse {
  if (!pulse) return EMPTY_DISK_PULSE;
  const created = count(pulse.created);
  const edited = count(pulse.edited);
  const deleted = count(pulse.deleted);
  const files = count(pulse.files);
  const addedLines = count(pulse.addedLines);
  const removedLines = count(pulse.removedLines);
  const hasActivity = pulse.hasActivity === true || files > 0 || addedLines > 0 || removedLines > 0;
  if (!hasActivity) return EMPTY_DISK_PULSE;
  return { created, edited, deleted, files, addedLines, removedLines, hasActivity };
}

/** The window's usage from its counts; null when they count nothing. */
export function usageOfCounts(counts: Omit<RoduzazedUsage, 'freshPromptTokens'> & { freshPromptTokens?: number }): RoduzazedUsage | null {
  const promptTokens = count(counts.promptTokens);
  const completionTokens = count(counts.completionTokens);
  const cachedTokens = count(counts.cachedTokens);
  const totalTokens = count(counts.totalTokens);
  const freshPromptTokens = counts.freshPromptTokens === undefined ? Math.max(0, promptTokens - cachedTokens) : count(counts.freshPromptTokens);
  if (promptTokens + completionTokens + cachedTokens + totalTokens + freshPromptTokens === 0) return null;
  const cost = typeof counts.cost === 'number' && Number.isFinite(counts.cost) ? counts.cost : null;
  return { promptTokens, completionTokens, cachedTokens, totalTokens, freshPromptTokens, wakeCount: count(counts.wakeCount), cost };
}

/** A job's usage as the core writes it, as the window shows it. */
export function normaliseUsage(usage: RoduzazedUsageEntry | null | undefined): RoduzazedUsage | null {
  return usage ? usageOfCounts(usage) : null;
}

function kindOf(kind: string): RoduzazedJobKind {
  const given = kind.trim().toLowerCase();
  return given === 'lite' || given === 'design' ? given : 'full';
}

// The core's stored texts may name the product by its former name; both read the same.
const PAUSED_DASH = 'Paused — ';
const DASH_DISCONNECTED = /^Paused \u2014 (Vantor|Quorvex) disconnected\.$/;
const DOT_DISCONNECTED = /^Paused\. (Vantor|Quorvex) disconnected\.$/;
const INTERRUPTED = /^Interrupted when (Vantor|Quorvex) quit\.$/;
const SEAL_DEPENDENT = new Set([
  'Paused. No sealed world to resume.',
  'Paused. This run can’t be resumed — use Continue to start again.',
  'Task Ready to Begin',
]);

/** A summary or blocker text as the window shows it. */
export function normalisePausedText(value: string, hasSeal: boolean): string {
  if (DASH_DISCONNECTED.test(value) || DOT_DISCONNECTED.test(value)) return PAUSED_DISCONNECTED;
  if (value.startsWith(PAUSED_DASH)) return `Paused. ${value.slice(PAUSED_DASH.length)}`;
  if (SEAL_DEPENDENT.has(value)) return hasSeal ? PAUSED_DISCONNECTED : '';
  return value;
}

/** One job as the core lists it (its table's entry, or the record its coding threads keep), as the window shows it; null when it has no id. */
export function normaliseRoduzazedJob(entry: JobEntry): RoduzazedJob | null {
  const id = text(entry.id);
  if (!id) return null;
  const hasSeal = entry.hasSeal === true;
  const rawSummary = text(entry.summary);
  let status = text(entry.status).toLowerCase();
  let summary = normalisePausedText(rawSummary, hasSeal);
  const blocker = orNull(normalisePausedText(text(entry.blocker), hasSeal));
  let pauseReason = orNull(text(entry.pauseReason));
  let sealed = hasSeal;
  const interrupted = INTERRUPTED.test(rawSummary);
  if (status === 'failed' && blocker === null && (pauseReason === DISCONNECT_REASON || interrupted)) {
    status = 'paused';
    pauseReason = DISCONNECT_REASON;
    if (!summary || interrupted) summary = PAUSED_DISCONNECTED;
  } else if (status === 'cancelled') {
    // Settled, nothing left to resume; it reads cancelled wherever it is listed, as its card does.
    pauseReason = null;
    sealed = false;
  }
  return {
    id,
    status,
    outcomeIntent: text(entry.outcomeIntent),
    summary,
    projectFolder: text(entry.projectFolder),
    runOwner: text(entry.runOwner),
    kind: kindOf(entry.kind),
    briefing: text(entry.briefing),
    liveActor: orNull(text(entry.liveActor)),
    threadId: orNull(text(entry.threadId)),
    threadIdB: orNull(text(entry.threadIdB)),
    rounds: count(entry.rounds),
    blocker,
    startedAtMs: milliseconds(entry.startedAtMs) ?? 0,
    finishedAtMs: milliseconds(entry.finishedAtMs),
    pauseReason,
    hasSeal: sealed,
    diskPulse: normaliseDiskPulse(entry.diskPulse),
    usage: normaliseUsage(entry.usage),
  };
}

type StatusOf = Pick<RoduzazedJob, 'status'>;

export function statusClass(job: StatusOf): RoduzazedStatusClass {
  if (job.status === 'running' || job.status === 'cancelling') return 'live';
  if (job.status === 'paused') return 'paused';
  return 'settled';
}

/** The status word of lists and the sidebar. */
export function statusLabel(job: StatusOf): string {
  const kind = statusClass(job);
  if (kind === 'live') return 'Running';
  if (kind === 'paused') return 'Paused';
  if (job.status === 'blocked') return 'Blocked';
  if (job.status === 'failed') return 'Failed';
  if (job.status === 'cancelled') return 'Cancelled';
  return 'Completed';
}

/** The status word of the desk's cards. */
export function statusShortLabel(job: StatusOf): string {
  const kind = statusClass(job);
  if (kind === 'live') return 'Live';
  if (kind === 'paused') return 'Paused';
  if (job.status === 'blocked') return 'Blocked';
  if (job.status === 'failed') return 'Didn’t finish';
  if (job.status === 'cancelled') return 'Cancelled';
  return 'Done';
}

export const isLiveJob = (job: StatusOf) => statusClass(job) === 'live';

/** Live or paused: still the user's business. */
export const isActiveJob = (job: StatusOf) => statusClass(job) !== 'settled';

/** Paused with a coding thread to pick back up. */
export function isResumableJob(job: Pick<RoduzazedJob, 'status' | 'threadId'>): boolean {
  return !isLiveJob(job) && job.status === 'paused' && Boolean(job.threadId);
}

/** Finished with a goal that a new job can take up again. */
export function isContinuableJob(job: Pick<RoduzazedJob, 'status' | 'threadId' | 'outcomeIntent'>): boolean {
  return !isLiveJob(job) && !isResumableJob(job) && Boolean(job.outcomeIntent) && statusClass(job) === 'settled';
}

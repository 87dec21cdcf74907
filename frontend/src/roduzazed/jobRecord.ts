// The window's record of one Roduzazed job: every job the page receives (snapshot entries, event
// payloads, its own dispatches) is read into this one shape, camelCase or snake_case, with the
// core's older status texts rewritten to the ones the window shows. Also the status classes and
// labels every Roduzazed surface shares.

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

type Raw = Record<string, unknown>;

const isObject = (value: unknown): value is Raw => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const orNull = (value: string) => (value ? value : null);

/** The first of `keys` that holds a value other than undefined and null. */
function pick(raw: Raw, ...keys: string[]): unknown {
  for (const key of keys) {
    const value = raw[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}

/** The first of `keys` that holds a non-empty text, trimmed; "" when none does. */
function pickText(raw: Raw, ...keys: string[]): string {
  for (const key of keys) {
    const value = text(raw[key]);
    if (value) return value;
  }
  return '';
}

function finiteNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** A whole number ≥ 0: fractions rounded down, anything unreadable or negative is 0. */
function count(value: unknown): number {
  const number = finiteNumber(value);
  return number === null || number <= 0 ? 0 : Math.floor(number);
}

function milliseconds(value: unknown): number | null {
  const number = finiteNumber(value);
  return number === null || number < 0 ? null : Math.floor(number);
}

export function normaliseDiskPulse(raw: unknown): DiskPulse {
  if (!isObject(raw)) return EMPTY_DISK_PULSE;
  const created = count(raw.created);
  const edited = count(raw.edited);
  const deleted = count(raw.deleted);
  const given = pick(raw, 'files');
  const files = given === undefined ? created + edited + deleted : count(given);
  const addedLines = count(pick(raw, 'addedLines', 'added_lines'));
  const removedLines = count(pick(raw, 'removedLines', 'removed_lines'));
  const flagged = raw.hasActivity === true || raw.has_activity === true;
  const hasActivity = flagged || files > 0 || addedLines > 0 || removedLines > 0;
  if (!hasActivity) return EMPTY_DISK_PULSE;
  return { created, edited, deleted, files, addedLines, removedLines, hasActivity };
}

export function normaliseUsage(raw: unknown): RoduzazedUsage | null {
  if (!isObject(raw)) return null;
  const promptTokens = count(pick(raw, 'prompt_tokens', 'promptTokens'));
  const completionTokens = count(pick(raw, 'completion_tokens', 'completionTokens'));
  const cachedTokens = count(pick(raw, 'cached_tokens', 'cachedTokens'));
  const givenTotal = pick(raw, 'total_tokens', 'totalTokens');
  const totalTokens = givenTotal === undefined ? promptTokens + completionTokens : count(givenTotal);
  const givenFresh = pick(raw, 'fresh_prompt_tokens', 'freshPromptTokens');
  const freshPromptTokens = givenFresh === undefined ? Math.max(0, promptTokens - cachedTokens) : count(givenFresh);
  if (promptTokens + completionTokens + cachedTokens + totalTokens + freshPromptTokens === 0) return null;
  const cost = typeof raw.cost === 'number' && Number.isFinite(raw.cost) ? raw.cost : null;
  return {
    promptTokens,
    completionTokens,
    cachedTokens,
    totalTokens,
    freshPromptTokens,
    wakeCount: count(pick(raw, 'wake_count', 'wakeCount')),
    cost,
  };
}

/** The usage as the core and the session cards spell it (snake_case, with `wake_count`). */
export function usageWireRecord(usage: RoduzazedUsage): Record<string, number | null> {
  return {
    prompt_tokens: usage.promptTokens,
    completion_tokens: usage.completionTokens,
    cached_tokens: usage.cachedTokens,
    total_tokens: usage.totalTokens,
    fresh_prompt_tokens: usage.freshPromptTokens,
    wake_count: usage.wakeCount,
    cost: usage.cost,
  };
}

function kindOf(raw: Raw): RoduzazedJobKind {
  const given = [text(raw.jobKind), text(raw.job_kind), text(raw.kind)].map((value) => value.toLowerCase());
  if (given.some((value) => value === 'lite' || value === 'codingroduzazedlitefinished')) return 'lite';
  if (given.some((value) => value === 'design' || value === 'codingdesignerfinished')) return 'design';
  return 'full';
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

/** One job record from whatever the core or a surface sent; null when it has no id. */
export function normaliseRoduzazedJob(raw: unknown): RoduzazedJob | null {
  if (!isObject(raw)) return null;
  const id = pickText(raw, 'id', 'jobId', 'job_id');
  if (!id) return null;
  const hasSeal = raw.hasSeal === true || (raw.hasSeal === undefined && raw.has_seal === true);
  const rawSummary = text(raw.summary);
  let status = text(raw.status).toLowerCase();
  let summary = normalisePausedText(rawSummary, hasSeal);
  const blocker = orNull(normalisePausedText(text(raw.blocker), hasSeal));
  let pauseReason = orNull(pickText(raw, 'pauseReason', 'pause_reason'));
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
    outcomeIntent: pickText(raw, 'outcomeIntent', 'outcome_intent'),
    summary,
    projectFolder: pickText(raw, 'projectFolder', 'project_folder'),
    runOwner: pickText(raw, 'runOwner', 'run_owner'),
    kind: kindOf(raw),
    briefing: text(raw.briefing),
    liveActor: orNull(pickText(raw, 'liveActor', 'live_actor')),
    threadId: orNull(pickText(raw, 'threadId', 'thread_id')),
    threadIdB: orNull(pickText(raw, 'threadIdB', 'thread_id_b')),
    rounds: count(raw.rounds),
    blocker,
    startedAtMs: milliseconds(pick(raw, 'startedAtMs', 'started_at_ms')) ?? 0,
    finishedAtMs: milliseconds(pick(raw, 'finishedAtMs', 'finished_at_ms')),
    pauseReason,
    hasSeal: sealed,
    diskPulse: normaliseDiskPulse(pick(raw, 'diskPulse', 'disk_pulse')),
    usage: normaliseUsage(raw.usage),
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

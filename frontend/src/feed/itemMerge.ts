// How an update meets the stored version of an item: tool records merge by
// status rank (a late "running" never undoes a "done"), other items take the
// new fields with their metadata merged.
import { readTokenUsage } from '../core/pageRecords.generated';
import type { EditObservation } from './editObservation';
import { isObject, metaOf, text, type FeedItem } from './feedItem';
import { flightRecord, mergeFlights, readFlight } from './mutationFlight';

const TOOL_RANK: Record<string, number> = { done: 3, error: 2, stopped: 2, running: 1 };
export const toolStatusRank = (status: unknown) => TOOL_RANK[typeof status === 'string' ? status : ''] ?? 0;
export const isFinalToolStatus = (status: unknown) => status === 'done' || status === 'error' || status === 'stopped';

const JOB_RANK: Record<string, number> = { completed: 3, failed: 3, cancelled: 3, running: 2, queued: 1 };
const jobRank = (status: unknown) => JOB_RANK[typeof status === 'string' ? status : ''] ?? 0;
const KEPT_JOB_TEXTS = ['question', 'query', 'title', 'answer', 'summary', 'error'];

function jobKey(job: Record<string, unknown>): string {
  return text(job.id) || text(job.question) || text(job.query) || text(job.title);
}

/** Jobs (or progress entries) merged by key: the newer entry's fields win, but older non-empty texts stay and the status takes the higher rank. */
export function mergeJobs(older: unknown, newer: unknown): unknown[] | undefined {
  if (!Array.isArray(older)) return Array.isArray(newer) ? newer : undefined;
  if (!Array.isArray(newer)) return older;
  const out: unknown[] = [];
  const index = new Map<string, number>();
  for (const entry of older) {
    const key = isObject(entry) ? jobKey(entry) : '';
    if (key) index.set(key, out.length);
    out.push(entry);
  }
  for (const entry of newer) {
    const key = isObject(entry) ? jobKey(entry) : '';
    const at = key ? index.get(key) : undefined;
    if (at === undefined || !isObject(entry)) {
      if (key) index.set(key, out.length);
      out.push(entry);
      continue;
    }
    const previous = out[at] as Record<string, unknown>;
    const merged: Record<string, unknown> = { ...previous, ...entry };
    for (const field of KEPT_JOB_TEXTS) if (!text(entry[field]) && text(previous[field])) merged[field] = previous[field];
    merged.status = jobRank(entry.status) >= jobRank(previous.status) ? entry.status : previous.status;
    out[at] = merged;
  }
  return out;
}

function firstText(...values: unknown[]): string {
  for (const value of values) if (text(value)) return text(value);
  return '';
}

const present = (value: unknown) => value !== undefined && value !== null && value !== '';

/** A completed change by its path and kind: two changes of one file of one kind are one change. */
function changeKey(change: unknown): string {
  if (!isObject(change)) return JSON.stringify(change);
  return `${text(change.path)}\u0000${text(change.kind)}`;
}

/** Completed changes of two observations: the union, in order, each change once. */
function mergeChanges(a: unknown, b: unknown): unknown[] | undefined {
  if (!Array.isArray(a)) return Array.isArray(b) ? b : undefined;
  if (!Array.isArray(b)) return a;
  const seen = new Set<string>();
  const out: unknown[] = [];
  for (const change of [...b, ...a]) {
    const key = changeKey(change);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(change);
  }
  return out;
}

/** The merge of a stored tool item and an update of it. */
export function mergeToolItems(stored: FeedItem, incoming: FeedItem): FeedItem {
  const incomingWins = toolStatusRank(incoming.status) >= toolStatusRank(stored.status);
  const primary = incomingWins ? incoming : stored;
  const other = incomingWins ? stored : incoming;
  const status = primary.status ?? other.status;
  const primaryObs = isObject(primary.observation) ? primary.observation : {};
  const otherObs = isObject(other.observation) ? other.observation : {};
  const storedObs = isObject(stored.observation) ? stored.observation : {};
  const incomingObs = isObject(incoming.observation) ? incoming.observation : {};
  const observation: Record<string, unknown> = { ...otherObs, ...primaryObs };
  const jobs = mergeJobs(storedObs.jobs, incomingObs.jobs);
  if (jobs) observation.jobs = jobs;
  const progress = mergeJobs(storedObs.progress, incomingObs.progress);
  if (progress) observation.progress = progress;
  const [otherEdit, primaryEdit]: EditObservation[] = [otherObs, primaryObs];
  const flight = mergeFlights(readFlight(otherEdit.mutationFlight), readFlight(primaryEdit.mutationFlight));
  if (flight) observation.mutationFlight = flightRecord(flight);
  const changes = mergeChanges(otherEdit.completed_changes, primaryEdit.completed_changes);
  if (changes) observation.completed_changes = changes;

  const args: Record<string, unknown> = { ...(isObject(other.args) ? other.args : {}), ...(isObject(primary.args) ? primary.args : {}) };
  const command = firstText(
    (primary.args as Record<string, unknown> | undefined)?.command,
    primaryObs.command,
    (other.args as Record<string, unknown> | undefined)?.command,
    otherObs.command,
    primaryObs.sanitizedCommand,
    otherObs.sanitizedCommand,
  );
  if (command) {
    args.command = command;
    observation.command = command;
    const sanitized = firstText(primaryObs.sanitizedCommand, otherObs.sanitizedCommand);
    if (sanitized) observation.sanitizedCommand = sanitized;
    const intent = firstText(primaryObs.terminalIntent, otherObs.terminalIntent);
    if (intent) observation.terminalIntent = intent;
  }

  const metadata: Record<string, unknown> = { ...metaOf(other), ...metaOf(primary) };
  if (isFinalToolStatus(status)) {
    delete metadata.mutationBatchPhase;
    delete metadata.streamedToolStart;
    delete metadata.streamedSemanticToolStart;
    metadata.pending = false;
    metadata.streaming = false;
  }

  const merged: FeedItem = {
    ...other,
    ...primary,
    id: stored.id,
    status,
    args,
    observation,
    metadata,
    label: firstText(primary.label, other.label) || undefined,
  };
  for (const field of ['result', 'displayResult', 'error'] as const) {
    merged[field] = present(primary[field]) ? primary[field] : other[field];
  }
  if (stored.eventIndex !== undefined) merged.eventIndex = stored.eventIndex;
  if (stored.turnOrdinal !== undefined) merged.turnOrdinal = stored.turnOrdinal;
  merged.threadId = text(incoming.threadId) || stored.threadId;
  merged.turnId = text(incoming.turnId) || stored.turnId;
  if (merged.label === undefined) delete merged.label;
  return merged;
}

// Usage.

export interface UsageRecord {
  prompt_tokens: number;
  completion_tokens: number;
  total_tokens: number;
  cached_tokens: number;
  fresh_prompt_tokens: number;
  cost?: number;
}

/** Usage in the store's form, read as the core writes it (and the page's own stores keep it); null when every token count is 0. */
export function readUsage(raw: unknown): UsageRecord | null {
  const read = readTokenUsage(raw);
  if (!read) return null;
  const { prompt_tokens: prompt, completion_tokens: completion, cached_tokens: cached } = read;
  const total = read.total_tokens || prompt + completion;
  if (prompt === 0 && completion === 0 && total === 0) return null;
  const usage: UsageRecord = {
    prompt_tokens: prompt,
    completion_tokens: completion,
    total_tokens: total,
    cached_tokens: cached,
    fresh_prompt_tokens: Math.max(0, prompt - cached),
  };
  if (typeof read.cost === 'number' && Number.isFinite(read.cost)) usage.cost = read.cost;
  return usage;
}

/** Two usages summed field by field (cost when either side has it). */
export function sumUsage(a: unknown, b: unknown): UsageRecord | null {
  const left = readUsage(a);
  const right = readUsage(b);
  if (!left) return right;
  if (!right) return left;
  const out: UsageRecord = {
    prompt_tokens: left.prompt_tokens + right.prompt_tokens,
    completion_tokens: left.completion_tokens + right.completion_tokens,
    total_tokens: left.total_tokens + right.total_tokens,
    cached_tokens: left.cached_tokens + right.cached_tokens,
    fresh_prompt_tokens: left.fresh_prompt_tokens + right.fresh_prompt_tokens,
  };
  if (left.cost !== undefined || right.cost !== undefined) out.cost = (left.cost ?? 0) + (right.cost ?? 0);
  return out;
}

/** Traces joined: the first list, then the second's traces not already in it. */
export function joinTraces(a: unknown, b: unknown): unknown[] | undefined {
  const left = Array.isArray(a) ? a : [];
  const right = Array.isArray(b) ? b : [];
  if (left.length === 0 && right.length === 0) return Array.isArray(a) || Array.isArray(b) ? [] : undefined;
  const seen = new Set(left.map((trace) => JSON.stringify(trace)));
  return [...left, ...right.filter((trace) => !seen.has(JSON.stringify(trace)))];
}

/** Metadata of a non-tool update: the new keys over the old, usage summed, traces joined, completion time and model from whichever side has them. */
export function mergeMetadata(stored: Record<string, unknown>, incoming: Record<string, unknown>): Record<string, unknown> {
  const merged: Record<string, unknown> = { ...stored, ...incoming };
  const usage = 'usage' in incoming && 'usage' in stored ? sumUsage(stored.usage, incoming.usage) : (incoming.usage ?? stored.usage);
  if (usage) merged.usage = usage;
  else delete merged.usage;
  const traces = joinTraces(stored.modelCallTraces, incoming.modelCallTraces);
  if (traces) merged.modelCallTraces = traces;
  merged.turnCompletedAt = incoming.turnCompletedAt ?? stored.turnCompletedAt;
  if (merged.turnCompletedAt === undefined) delete merged.turnCompletedAt;
  merged.model = incoming.model ?? stored.model;
  if (merged.model === undefined) delete merged.model;
  return merged;
}

/** The merge of a stored non-tool item and an update of it; a sealed assistant message keeps its content. */
export function mergePlainItems(stored: FeedItem, incoming: FeedItem): FeedItem {
  const merged: FeedItem = { ...stored, ...incoming, id: stored.id };
  merged.metadata = mergeMetadata(metaOf(stored), metaOf(incoming));
  if (stored.entryKind === 'assistant_message' && stored.lifecycle === 'sealed' && typeof stored.content === 'string' && stored.content !== '') {
    merged.content = stored.content;
  }
  if (stored.eventIndex !== undefined) merged.eventIndex = stored.eventIndex;
  if (stored.turnOrdinal !== undefined) merged.turnOrdinal = stored.turnOrdinal;
  return merged;
}

export function mergeItems(stored: FeedItem, incoming: FeedItem): FeedItem {
  if (stored.type === 'tool' || incoming.type === 'tool') return mergeToolItems(stored, incoming);
  return mergePlainItems(stored, incoming);
}

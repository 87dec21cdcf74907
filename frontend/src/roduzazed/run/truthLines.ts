// The "what should be true" lines of each job: taken from the latest wake of
// the outcome-truth stage, kept per job id (and found from a coding thread
// id too) for the page's life.
import type { RoduzazedWake } from '../../core/pageRecords.generated';
import { isObject } from '../../feed/feedItem';

export const OUTCOME_TRUTH_ACTOR = 'world_recon_outcome_truth';

export interface TruthRoll {
  readonly jobId: string;
  readonly lines: readonly string[];
  readonly codingThreadId: string;
  readonly atMs: number;
}

const rolls = new Map<string, TruthRoll>();
const jobOfThread = new Map<string, string>();
const listeners = new Set<() => void>();
const NO_LINES: readonly string[] = Object.freeze([]);

function pick(raw: Record<string, unknown>, ...keys: string[]): unknown {
  for (const key of keys) if (raw[key] !== undefined && raw[key] !== null) return raw[key];
  return undefined;
}

/** White space collapsed, blank lines dropped, duplicates removed case-insensitively (first spelling kept). */
export function cleanTruthLines(raw: unknown): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of Array.isArray(raw) ? raw : []) {
    const line = typeof entry === 'string' ? entry.replace(/\s+/g, ' ').trim() : '';
    const key = line.toLowerCase();
    if (!line || seen.has(key)) continue;
    seen.add(key);
    out.push(line);
  }
  return out;
}

/** Takes a wake of the job (the core's wake record); only the outcome-truth stage's wakes with a list of lines count, and an older wake does not replace a newer one. */
export function offerTruthWake(wake: RoduzazedWake | null): void {
  if (!wake || wake.actor.trim() !== OUTCOME_TRUTH_ACTOR) return;
  const jobId = wake.jobId.trim();
  if (!jobId) return;
  // The wake is the core's record; its output is the model's own answer, which may use either spelling.
  const output = wake.structuredOutput;
  if (!isObject(output)) return;
  const list = pick(output, 'whatShouldBeTrue', 'what_should_be_true');
  if (!Array.isArray(list)) return;
  const atMs = wake.atMs;
  const before = rolls.get(jobId);
  if (before && before.atMs > atMs) return;
  const codingThreadId = (wake.codingThreadId ?? '').trim() || before?.codingThreadId || '';
  const lines = cleanTruthLines(list);
  if (before && before.codingThreadId === codingThreadId && before.lines.join('\n') === lines.join('\n')) {
    if (before.atMs !== atMs) rolls.set(jobId, { ...before, atMs });
    return;
  }
  rolls.set(jobId, Object.freeze({ jobId, lines: Object.freeze(lines), codingThreadId, atMs }));
  if (codingThreadId) jobOfThread.set(codingThreadId, jobId);
  for (const listener of Array.from(listeners)) listener();
}

/** The job's lines; without a job id, those of the job the coding thread belongs to. */
export function truthLinesOf(jobId: string, threadId = ''): readonly string[] {
  const id = jobId.trim() || jobOfThread.get(threadId.trim()) || '';
  return rolls.get(id)?.lines ?? NO_LINES;
}

export function truthRollOf(jobId: string): TruthRoll | null {
  return rolls.get(jobId.trim()) ?? null;
}

export function subscribeTruthLines(listener: () => void): () => void {
  const entry = () => listener();
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

export function resetTruthLinesForTests(): void {
  rolls.clear();
  jobOfThread.clear();
  listeners.clear();
}

// The record of one edit call in flight (`observation.mutationFlight`):
// reading it, folding paths that are still arriving into the full ones, and
// merging two records of the same edit.
import type { KeysOf } from '../core/pageRecords';
import type { EditReceiptObservation } from '../core/pageRecords.generated';

export interface FlightFile {
  path: string;
  stage: string;
}

export interface FlightPartial {
  completed: number;
  targetCount: number;
}

/** The core's flight face of an edit call, as its receipt and its running face carry it. */
export type CoreFlight = NonNullable<EditReceiptObservation['mutationFlight']>;

/**
 * A flight as a row's observation holds it: the core's face (which, for a call that applied in part, counts how
 * many of its edits applied of how many and names the paths whose edits failed), the browser edition's (written as
 * the core's), or the two records of one edit the page merged (flightRecord), each key of them written by one of
 * those.
 */
export type FlightRecord = Partial<CoreFlight>;

export type FlightVerb = 'apply' | 'create' | 'mixed';

export interface MutationFlight {
  mutationFlightId: string;
  changeCount: number | null;
  files: FlightFile[];
  status: string;
  targetCount: number | null;
  completedCount: number | null;
  streamedBytes: number | null;
  partial: FlightPartial | null;
  failedPaths: string[];
  createCount: number | null;
  editCount: number | null;
  verb: FlightVerb;
}

const STAGE_STRENGTH: Record<string, number> = { applied: 3, error: 3, generated: 2, applying: 2, opened: 1, writing: 1 };
const STATUS_STRENGTH: Record<string, number> = { done: 3, error: 2, stopped: 2, running: 1 };

export const stageStrength = (stage: unknown) => STAGE_STRENGTH[typeof stage === 'string' ? stage : ''] ?? 0;
export const statusStrength = (status: unknown) => STATUS_STRENGTH[typeof status === 'string' ? status : ''] ?? 0;

/** The stronger of two stages; the second on a tie. */
export const strongerStage = (a: string, b: string) => (stageStrength(a) > stageStrength(b) ? a : b);
/** The stronger of two statuses; the second on a tie. */
export const strongerStatus = (a: string, b: string) => (statusStrength(a) > statusStrength(b) ? a : b);

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const count = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** A path as tiles and approvals show it: slashes, no block ids, never the root alone. */
export function flightPath(value: unknown): string {
  const raw = text(value).replace(/\\/g, '/').replace(/^\.\//, '');
  if (!raw || raw === '/' || raw.startsWith('editable_block_id_') || raw.startsWith('/editable_block_id_')) return '';
  // Workspace paths have one leading "/": "src/a.ts" and "/src/a.ts" are one file.
  return raw.startsWith('/') ? raw : `/${raw}`;
}

const lastSegment = (path: string) => path.split('/').filter(Boolean).pop() ?? path;

/** Drops paths still arriving (a proper prefix of another path, or a bare name of another's last segment); the full path takes the stronger stage. */
export function foldArrivingPaths(files: readonly FlightFile[]): FlightFile[] {
  const out = files.map((file) => ({ ...file }));
  const dropped = new Set<number>();
  for (let i = 0; i < out.length; i += 1) {
    const partial = out[i].path;
    for (let j = 0; j < out.length; j += 1) {
      if (i === j || dropped.has(j)) continue;
      const full = out[j].path;
      const prefix = full.length > partial.length && full.startsWith(partial) && /[/.A-Za-z0-9_-]/.test(full[partial.length]);
      const partialSegments = partial.split('/').filter(Boolean);
      const bareName = partialSegments.length === 1 && full.split('/').filter(Boolean).length > 1 && lastSegment(full) === partialSegments[0];
      if (prefix || bareName) {
        out[j].stage = strongerStage(out[i].stage, out[j].stage);
        dropped.add(i);
        break;
      }
    }
  }
  return out.filter((_, index) => !dropped.has(index));
}

function verbOf(raw: unknown, createCount: number | null, editCount: number | null): FlightVerb {
  if (raw === 'apply' || raw === 'create' || raw === 'mixed') return raw;
  if ((createCount ?? 0) > 0 && (editCount ?? 0) > 0) return 'mixed';
  if ((createCount ?? 0) > 0) return 'create';
  return 'apply';
}

function readPartial(raw: unknown): FlightPartial | null {
  if (!isObject(raw)) return null;
  const partial: KeysOf<FlightPartial> = raw;
  const completed = count(partial.completed) ?? 0;
  const targetCount = count(partial.targetCount) ?? 0;
  return targetCount > completed ? { completed, targetCount } : null;
}

/** The flight of an observation, or null when it has no flight id, no numeric change count and no file list. */
export function readFlight(raw: unknown): MutationFlight | null {
  if (!isObject(raw)) return null;
  // Read by the keys its writers write.
  const flight: KeysOf<FlightRecord> = raw;
  const id = text(flight.mutationFlightId);
  const changeCount = count(flight.changeCount);
  if (!id && changeCount === null && !Array.isArray(flight.files)) return null;
  const files: FlightFile[] = [];
  for (const entry of Array.isArray(flight.files) ? flight.files : []) {
    if (!isObject(entry)) continue;
    const file: KeysOf<CoreFlight['files'][number]> = entry;
    const path = flightPath(file.path);
    if (!path) continue;
    const stage = text(file.stage) || 'opened';
    const existing = files.find((held) => held.path === path);
    if (existing) existing.stage = strongerStage(existing.stage, stage);
    else files.push({ path, stage });
  }
  const createCount = count(flight.createCount);
  const editCount = count(flight.editCount);
  return {
    mutationFlightId: id,
    changeCount,
    files: foldArrivingPaths(files),
    status: text(flight.status) || 'running',
    targetCount: count(flight.targetCount),
    completedCount: count(flight.completedCount),
    streamedBytes: count(flight.streamedBytes),
    partial: readPartial(flight.partial),
    failedPaths: (Array.isArray(flight.failedPaths) ? flight.failedPaths : []).map(flightPath).filter(Boolean),
    createCount,
    editCount,
    verb: verbOf(flight.verb, createCount, editCount),
  };
}

const larger = (a: number | null, b: number | null): number | null => (a === null ? b : b === null ? a : Math.max(a, b));

/** Two records of the same edit as one: files by path (stronger stage), stronger status (the second's on a tie), larger counts. */
export function mergeFlights(a: MutationFlight | null, b: MutationFlight | null): MutationFlight | null {
  if (!a) return b;
  if (!b) return a;
  const files = a.files.map((file) => ({ ...file }));
  for (const file of b.files) {
    const existing = files.find((entry) => entry.path === file.path);
    if (existing) existing.stage = strongerStage(existing.stage, file.stage);
    else files.push({ ...file });
  }
  const status = strongerStatus(a.status, b.status);
  const strongerIsA = statusStrength(a.status) > statusStrength(b.status);
  const partialFirst = strongerIsA ? a.partial : b.partial;
  const partial = partialFirst ?? (strongerIsA ? b.partial : a.partial);
  return {
    mutationFlightId: b.mutationFlightId || a.mutationFlightId,
    changeCount: larger(a.changeCount, b.changeCount),
    files: foldArrivingPaths(files),
    status,
    targetCount: larger(a.targetCount, b.targetCount),
    completedCount: larger(a.completedCount, b.completedCount),
    streamedBytes: larger(a.streamedBytes, b.streamedBytes),
    partial: partial && partial.targetCount > partial.completed ? partial : null,
    failedPaths: Array.from(new Set([...a.failedPaths, ...b.failedPaths])),
    createCount: larger(a.createCount, b.createCount),
    editCount: larger(a.editCount, b.editCount),
    verb: a.verb === b.verb ? a.verb : 'mixed',
  };
}

type Writable<T> = { -readonly [Key in keyof T]: T[Key] };

/** A flight back in the record's shape, for storing in an observation. */
export function flightRecord(flight: MutationFlight): FlightRecord {
  const out: Writable<FlightRecord> = { files: flight.files.map((file) => ({ ...file })), status: flight.status, verb: flight.verb };
  if (flight.mutationFlightId) out.mutationFlightId = flight.mutationFlightId;
  const counts: [keyof CoreFlight & `${string}Count` | 'streamedBytes', number | null][] = [
    ['changeCount', flight.changeCount],
    ['targetCount', flight.targetCount],
    ['completedCount', flight.completedCount],
    ['streamedBytes', flight.streamedBytes],
    ['createCount', flight.createCount],
    ['editCount', flight.editCount],
  ];
  for (const [key, value] of counts) if (value !== null) out[key] = value;
  if (flight.partial) out.partial = { ...flight.partial };
  if (flight.failedPaths.length > 0) out.failedPaths = [...flight.failedPaths];
  return out;
}

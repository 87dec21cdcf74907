// A mutation row: the flight of its edits, its shown status, its verb and
// label ("Applied 2 changes across 2 files"), and its file tiles.
import type { EditChange, EditObservation } from '../../feed/editObservation';
import { isObject, text } from '../../feed/feedItem';
import { flightPath, mergeFlights, readFlight, stageStrength, statusStrength, strongerStage, type FlightVerb, type MutationFlight } from '../../feed/mutationFlight';
import { argsOf, batchAnchor, isFileEditEvent, observationOf, singleEventStatus, toolNameOf, type MutationBatchRow, type ToolEvent } from './toolEvents';

export interface BatchFile {
  path: string;
  stage: string;
}

export interface BatchSummary {
  status: BatchStatus;
  verb: FlightVerb;
  label: string;
  files: BatchFile[];
  flight: MutationFlight | null;
}

/** What a batch shows: still running, applied, failed, or stopped before it ended. */
export type BatchStatus = 'running' | 'done' | 'error' | 'stopped';

interface Change {
  path: string;
  kind: string;
  bytes: number;
}

const editObservationOf = (event: ToolEvent): EditObservation => observationOf(event);

function changesOf(event: ToolEvent): Change[] {
  const list = editObservationOf(event).completed_changes;
  if (!Array.isArray(list)) return [];
  return list
    .filter(isObject)
    .map((change: EditChange) => ({
      path: flightPath(change.path),
      kind: text(change.kind).toLowerCase(),
      // The size the core writes twice (content_bytes and bytes_written); the page reads the first.
      bytes: typeof change.content_bytes === 'number' ? change.content_bytes : 0,
    }))
    .filter((change) => change.path);
}

const isCreate = (change: Change) => change.kind.includes('create');
/** A change that counts as applied: a created file only with a positive byte count. */
const counts = (change: Change) => !isCreate(change) || change.bytes > 0;

const FINAL = new Set(['done', 'error', 'stopped']);

function strongest(statuses: readonly string[]): string {
  let best = '';
  for (const status of statuses) if (statusStrength(status) >= statusStrength(best)) best = status;
  return best;
}

/** The batch's flight: its events' flights merged, the longest change list's changes added as applied files. */
export function batchFlight(events: readonly ToolEvent[]): MutationFlight | null {
  let flight: MutationFlight | null = null;
  for (const event of events) flight = mergeFlights(flight, readFlight(editObservationOf(event).mutationFlight));
  let longest: Change[] = [];
  for (const event of events) {
    const changes = changesOf(event);
    if (changes.length > longest.length) longest = changes;
  }
  const applied = longest.filter(counts);
  if (!flight && applied.length === 0) return null;
  if (!flight) {
    flight = {
      mutationFlightId: '',
      changeCount: applied.length,
      files: [],
      status: 'done',
      targetCount: null,
      completedCount: applied.length,
      streamedBytes: null,
      partial: null,
      failedPaths: [],
      createCount: null,
      editCount: null,
      verb: 'apply',
    };
  }
  const files = flight.files.map((file) => ({ ...file }));
  for (const change of applied) {
    const existing = files.find((file) => file.path === change.path);
    if (existing) existing.stage = strongerStage(existing.stage, 'applied');
    else files.push({ path: change.path, stage: 'applied' });
  }
  const creates = applied.filter(isCreate).length;
  const edits = applied.length - creates;
  const status = strongest([flight.status, ...events.map((event) => text(event.status))]);
  return {
    ...flight,
    files,
    status,
    changeCount: Math.max(flight.changeCount ?? 0, applied.length),
    createCount: applied.length ? Math.max(flight.createCount ?? 0, creates) : flight.createCount,
    editCount: applied.length ? Math.max(flight.editCount ?? 0, edits) : flight.editCount,
  };
}

function gatherFiles(events: readonly ToolEvent[]): BatchFile[] {
  const out: BatchFile[] = [];
  const add = (raw: unknown, stage: string) => {
    const path = flightPath(raw);
    if (!path || path.startsWith('editable_block_id_')) return;
    const existing = out.find((file) => file.path === path);
    if (existing) existing.stage = strongerStage(existing.stage, stage);
    else out.push({ path, stage });
  };
  for (const event of events) {
    const args = argsOf(event);
    for (const key of ['mutations', 'edits', 'blockEdits', 'newFileCreations']) {
      for (const entry of Array.isArray(args[key]) ? (args[key] as unknown[]) : []) {
        if (isObject(entry)) add(entry.path, entry.streamStage === 'generated' ? 'generated' : 'opened');
      }
    }
    if (typeof args.path === 'string' || args.editable_block_id !== undefined) add(args.path, args.streamStage === 'generated' ? 'generated' : 'opened');
    for (const change of changesOf(event)) if (counts(change)) add(change.path, 'applied');
  }
  return out;
}

function verbOfEvents(events: readonly ToolEvent[]): FlightVerb {
  const names = events.filter(isFileEditEvent).map(toolNameOf);
  const creates = names.some((name) => name === 'files.create_new');
  const edits = names.some((name) => name !== 'files.create_new');
  if (creates && !edits) return 'create';
  if (creates && edits) return 'mixed';
  return 'apply';
}

function flightVerb(flight: MutationFlight): FlightVerb {
  if (flight.verb !== 'apply') return flight.verb;
  const creates = flight.createCount ?? 0;
  const edits = flight.editCount ?? 0;
  if (creates > 0 && edits === 0) return 'create';
  if (creates > 0 && edits > 0) return 'mixed';
  return 'apply';
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** The label of a mutation row by status and verb; a done row without changes has none. */
export function mutationLabel(input: {
  status: BatchStatus;
  verb: FlightVerb;
  a: number;
  f: number;
  partial: { completed: number; targetCount: number } | null;
}): string {
  const { status, verb, a, f, partial } = input;
  const F = f > 0 ? f : a;
  const across = verb !== 'create' && f > 0 ? ` across ${f} ${plural(f, 'file', 'files')}` : '';
  const changes = (n: number) => `${n} ${plural(n, 'change', 'changes')}`;
  if (status === 'running') {
    if (verb === 'create') return F > 1 ? `Creating ${F} files...` : 'Creating file...';
    if (verb === 'mixed') return 'Creating and editing files...';
    return a > 1 ? `Applying ${changes(a)}${across}...` : 'Applying changes...';
  }
  // Stopped before it ended: told as a failure would be, ending in "stopped" ("Applying changes stopped").
  if (status === 'stopped') return mutationLabel({ ...input, status: 'error' }).replace(/ failed$/, ' stopped');
  if (status === 'error') {
    if (verb === 'create') return F > 1 ? `Creating ${F} files failed` : 'Create failed';
    if (verb === 'mixed') return a > 0 ? `Writing ${changes(a)}${across} failed` : 'Writing changes failed';
    return a > 0 ? `Applying ${changes(a)}${across} failed` : 'Applying changes failed';
  }
  if (partial) {
    const { completed: k, targetCount: t } = partial;
    if (verb === 'create') return `Created ${k} of ${t} ${plural(f, 'file', 'files')}`;
    return `Applied ${k} of ${t} ${plural(t, 'change', 'changes')}${across}`;
  }
  if (a === 0) return '';
  if (verb === 'create') return `Created ${a} ${plural(a, 'file', 'files')}`;
  if (verb === 'mixed') return `Wrote ${changes(a)}${across}`;
  return `Applied ${changes(a)}${across}`;
}

const shownStatus = (status: string): BatchStatus =>
  status === 'error' ? 'error' : status === 'stopped' ? 'stopped' : status === 'running' ? 'running' : 'done';

/** Status, verb, label and files of a batch of file-edit events. */
export function summarizeBatch(events: readonly ToolEvent[], settled: boolean): BatchSummary {
  const flight = batchFlight(events);
  if (flight) {
    const applied = flight.files.filter((file) => file.stage === 'applied').length;
    const c = Math.max(flight.completedCount ?? 0, applied);
    let status = flight.status;
    if (settled && !FINAL.has(status)) status = c > 0 ? 'done' : 'error';
    if (status === 'done' && c === 0 && (flight.files.length > 0 || (flight.targetCount ?? 0) > 0)) status = 'error';
    const shown = shownStatus(status);
    const verb = flightVerb(flight);
    const f = flight.files.length;
    let a: number;
    if (shown === 'running') a = Math.max(flight.changeCount ?? 0, flight.targetCount ?? 0, f);
    else if ((shown === 'error' || shown === 'stopped') && verb !== 'apply') a = Math.max(c, flight.targetCount ?? 0, f);
    else a = c;
    const files = flight.files.map((file) => ({ path: file.path, stage: file.stage || 'opened' }));
    return { status: shown, verb, label: mutationLabel({ status: shown, verb, a, f, partial: shown === 'done' ? flight.partial : null }), files, flight };
  }
  const edits = events.filter(isFileEditEvent);
  let status = strongest(edits.map((event) => text(event.status)));
  const files = gatherFiles(events);
  if (settled && (status === 'running' || !status)) status = 'error';
  else if (status === 'running') status = singleEventStatus(batchAnchor(events));
  if (status === 'done' && files.length > 0) status = 'error';
  const shown = shownStatus(status);
  const verb = verbOfEvents(events);
  return { status: shown, verb, label: mutationLabel({ status: shown, verb, a: 0, f: files.length, partial: null }), files, flight: null };
}

export function batchRowStatus(row: MutationBatchRow, settled: boolean): string {
  return summarizeBatch(row.events, settled).status;
}

// Tiles.

const ANCHOR_SEGMENTS = new Set(['src', 'packages', 'functions', 'public', 'dist', 'node_modules', '.github', '.vscode']);

/** The path a tile shows: from the first well-known folder below the top, else the last three segments of a deep path. */
export function tilePath(path: string): string {
  const segments = path.split('/').filter(Boolean);
  const at = segments.findIndex((segment, index) => index > 0 && ANCHOR_SEGMENTS.has(segment));
  if (at > 0) return `/${segments.slice(at).join('/')}`;
  if (segments.length > 4) return `/${segments.slice(-3).join('/')}`;
  return path;
}

/** A file name of at most 22 characters (the first 9, "…", the last 10). */
export function tileName(path: string): string {
  const name = path.split('/').filter(Boolean).pop() ?? path;
  return name.length > 22 ? `${name.slice(0, 9)}…${name.slice(-10)}` : name;
}

export function fileTiles(files: readonly BatchFile[]): { key: string; path: string; name: string; stage: string }[] {
  return files.map((file) => ({ key: file.path, path: tilePath(file.path), name: tileName(file.path), stage: file.stage }));
}

export { stageStrength };

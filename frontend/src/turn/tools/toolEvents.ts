// Tool events of a block as the transcript draws them: the internal ones
// dropped, a call's start and end records merged into one, consecutive file
// edits collected into mutation batches, and each row's shown status.
import type { EditObservation } from '../../feed/editObservation';
import { isObject, metaOf, text, type FeedItem } from '../../feed/feedItem';
import { flightRecord, mergeFlights, readFlight, statusStrength, strongerStatus } from '../../feed/mutationFlight';
import { canonicalToolName, FILE_EDIT_TOOLS } from '../../feed/toolNames';

export type ToolEvent = FeedItem;
export type RowStatus = 'running' | 'done' | 'error' | 'stopped' | 'hidden' | string;

export interface EventRow {
  type: 'event';
  id: string;
  event: ToolEvent;
  status: RowStatus;
}

export interface MutationBatchRow {
  type: 'mutation-batch';
  id: string;
  events: ToolEvent[];
  anchor: ToolEvent;
  status: RowStatus;
}

export type ToolRow = EventRow | MutationBatchRow;

export const observationOf = (event: ToolEvent): Record<string, unknown> => (isObject(event.observation) ? event.observation : {});
export const argsOf = (event: ToolEvent): Record<string, unknown> => (isObject(event.args) ? event.args : {});
export const toolNameOf = (event: ToolEvent) => canonicalToolName(event.name);

const stripPart = (value: string) => value.replace(/:p\d+$/, '');

export function isInternalEvent(event: ToolEvent): boolean {
  const meta = metaOf(event);
  const observation = observationOf(event);
  return meta.internalOnly === true || observation.internalOnly === true || meta.modelVisible === false || observation.modelVisible === false;
}

/** A call the user's file policy refused (a hidden file): its card stays, with the reason. */
export function isRefusedEvent(event: ToolEvent): boolean {
  return metaOf(event).refused === true;
}

export function isFileEditEvent(event: ToolEvent): boolean {
  return FILE_EDIT_TOOLS.has(toolNameOf(event)) && !isInternalEvent(event);
}

export function flightIdOf(event: ToolEvent): string {
  const flight = (observationOf(event) as EditObservation).mutationFlight;
  return text(isObject(flight) ? flight.mutationFlightId : '') || text(metaOf(event).mutationFlightId);
}

/** The id that joins a call's start and end records. */
export function callIdentity(event: ToolEvent): string {
  const meta = metaOf(event);
  const raw = text(meta.transportProviderToolCallId) || flightIdOf(event) || text(meta.providerToolCallId) || text(event.id) || text(meta.uiInvocationId);
  return stripPart(raw);
}

const FINAL = new Set(['done', 'error', 'stopped']);
export const isFinished = (status: unknown) => typeof status === 'string' && FINAL.has(status);

function redirectedToPlan(event: ToolEvent): boolean {
  return metaOf(event).redirectToPlan === true || observationOf(event).microMutationRedirectToPlan === true;
}

function redirectedToScaffold(event: ToolEvent): boolean {
  return observationOf(event).redirectedToArchitectureScaffold === true;
}

export const isRejected = (event: ToolEvent) => observationOf(event).rejected === true;

/** The status one event shows. */
export function singleEventStatus(event: ToolEvent): RowStatus {
  const status = text(event.status);
  if (isFileEditEvent(event)) {
    if (redirectedToPlan(event) || redirectedToScaffold(event)) return 'error';
    if (status === 'running') return 'running';
    if (status === 'done' || status === 'stopped') return status;
    return 'error';
  }
  if (redirectedToScaffold(event)) return 'hidden';
  if (redirectedToPlan(event)) return 'done';
  if (observationOf(event).fileDumpViaInspect === true || metaOf(event).redirectedFromTerminal === true) {
    if (status === 'stopped') return 'stopped';
    return status === 'error' || isRejected(event) ? 'error' : 'done';
  }
  // A call stopped before it ended (by the user, or with its turn) neither succeeded nor failed.
  return status;
}

const COUNT_KEYS = ['createCount', 'editCount'] as const;

/** The later record over the earlier: arguments merged, the longer change list, flights merged, an edit's counts kept, the stronger status. */
function mergeEvents(earlier: ToolEvent, later: ToolEvent): ToolEvent {
  const first: EditObservation = observationOf(earlier);
  const second: EditObservation = observationOf(later);
  const observation: Record<string, unknown> = { ...observationOf(earlier), ...observationOf(later) };
  const firstChanges = Array.isArray(first.completed_changes) ? first.completed_changes : [];
  const secondChanges = Array.isArray(second.completed_changes) ? second.completed_changes : [];
  if (firstChanges.length || secondChanges.length) observation.completed_changes = secondChanges.length >= firstChanges.length ? secondChanges : firstChanges;
  const flight = mergeFlights(readFlight(first.mutationFlight), readFlight(second.mutationFlight));
  if (flight) observation.mutationFlight = flightRecord(flight);
  for (const key of COUNT_KEYS) if (observation[key] === undefined && first[key] !== undefined) observation[key] = first[key];
  return {
    ...earlier,
    ...later,
    id: earlier.id,
    args: { ...argsOf(earlier), ...argsOf(later) },
    observation,
    metadata: { ...metaOf(earlier), ...metaOf(later) },
    status: strongerStatus(text(earlier.status), text(later.status)),
  };
}

/** Events with the same call identity as one, at the first one's place. */
export function mergeByCall(events: readonly ToolEvent[]): ToolEvent[] {
  const out: ToolEvent[] = [];
  const at = new Map<string, number>();
  for (const event of events) {
    const key = callIdentity(event);
    const index = key ? at.get(key) : undefined;
    if (index === undefined) {
      if (key) at.set(key, out.length);
      out.push(event);
    } else out[index] = mergeEvents(out[index], event);
  }
  return out;
}

function batchIdentity(events: readonly ToolEvent[], anchor: ToolEvent | null): string {
  const flight = events.map(flightIdOf).find(Boolean);
  if (flight) return `flight:${flight}`;
  const call = events.map(callIdentity).find(Boolean);
  if (call) return call;
  if (anchor?.id) return anchor.id;
  const ids = events.map((event) => event.id).filter(Boolean);
  return ids.length ? ids.join('|') : 'current';
}

/** The strongest-status file edit of the events, else the last one. */
export function batchAnchor(events: readonly ToolEvent[]): ToolEvent {
  let best: ToolEvent | null = null;
  for (const event of events) {
    if (!isFileEditEvent(event)) continue;
    if (!best || statusStrength(event.status) >= statusStrength(best.status)) best = event;
  }
  return best ?? events[events.length - 1];
}

export function makeBatch(events: ToolEvent[]): MutationBatchRow {
  const anchor = batchAnchor(events);
  return { type: 'mutation-batch', id: `mutation-batch:${batchIdentity(events, anchor)}`, events, anchor, status: 'running' };
}

/**
 * The rows of a list of tool events: internal events and the dispatcher
 * dropped, calls merged, consecutive file edits batched, each row given its
 * status (`statusOfBatch` decides a batch's), hidden rows dropped.
 */
export function buildToolRows(
  events: readonly ToolEvent[],
  statusOfBatch: (batch: MutationBatchRow) => RowStatus,
): ToolRow[] {
  const visible = events.filter((event) => !isInternalEvent(event) && text(event.name) !== 'swissarmyknife');
  const merged = mergeByCall(visible);
  const rows: ToolRow[] = [];
  const claimed = new Set<string>();
  let batch: ToolEvent[] | null = null;
  const closeBatch = () => {
    if (!batch || batch.length === 0) return;
    const row = makeBatch(batch);
    const previous = rows[rows.length - 1];
    if (previous && previous.type === 'mutation-batch' && previous.id === row.id) {
      const joined = makeBatch([...previous.events, ...row.events]);
      rows[rows.length - 1] = joined;
    } else rows.push(row);
    for (const event of batch) {
      claimed.add(callIdentity(event));
      if (flightIdOf(event)) claimed.add(`flight:${flightIdOf(event)}`);
    }
    batch = null;
  };
  for (const event of merged) {
    if (!isFileEditEvent(event)) {
      closeBatch();
      rows.push({ type: 'event', id: event.id, event, status: singleEventStatus(event) });
      continue;
    }
    const flight = flightIdOf(event);
    const call = callIdentity(event);
    if (batch) {
      const batchFlight = batch.map(flightIdOf).find(Boolean) ?? '';
      const differentFlights = Boolean(flight && batchFlight && flight !== batchFlight);
      const settledWithoutShared =
        (!flight || !batchFlight) && batch.every((entry) => isFinished(entry.status)) && !batch.some((entry) => callIdentity(entry) === call);
      if (differentFlights || settledWithoutShared) closeBatch();
    }
    if (!batch && (claimed.has(call) || (flight && claimed.has(`flight:${flight}`)))) {
      const previous = rows[rows.length - 1];
      const adjacent = previous && previous.type === 'mutation-batch' && (previous.events.some((entry) => callIdentity(entry) === call) || (flight && previous.id === `mutation-batch:flight:${flight}`));
      if (!adjacent) continue;
      rows.pop();
      batch = [...(previous as MutationBatchRow).events];
      for (const entry of batch) claimed.delete(callIdentity(entry));
    }
    batch = batch ?? [];
    batch.push(event);
  }
  closeBatch();
  for (const row of rows) if (row.type === 'mutation-batch') row.status = statusOfBatch(row);
  return rows.filter((row) => row.status !== 'hidden');
}

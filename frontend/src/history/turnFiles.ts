// One turn of a chat as record files in the chat's folder. The first write of
// a turn holds all of it; each later write holds only what changed since the
// write before (the events from the first one that differs on, and the turn's
// fields that changed), so a running turn's writes grow with its rounds, not
// with the chat. A finished turn is written once more whole, in a file that
// stands for every write of it before, so that reading a chat reads one file
// per finished turn.
import { NEW_CHAT_TITLE } from './threadRows';
import type { HistoryRawEvent, HistoryThread, HistoryTurn, Json } from './types';
import { isRecord, textOrNull, trimmedOrNull, withoutMissing, type Row } from './values';

const EMPTY_USAGE = () => ({ prompt: 0, completion: 0, total: 0 });
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

// --- Names -------------------------------------------------------------------

export const THREAD_FILE = 'thread.json';

/** The file of a turn's write number `seq`, or of its whole finished record without one. */
export const turnFileName = (key: string, seq?: number) => (seq === undefined ? `t.${key}.json` : `t.${key}.${String(seq).padStart(6, '0')}.json`);

/** The turn key and write number a file name holds (null for the whole record); null for any other name. */
export function turnFileOf(name: string): { key: string; seq: number | null } | null {
  const match = /^t\.((?:[A-Za-z0-9-]|_[0-9a-f]{2})+)(?:\.(\d{6,}))?\.json$/.exec(name);
  return match ? { key: match[1], seq: match[2] === undefined ? null : Number(match[2]) } : null;
}

// --- Records as stored -----------------------------------------------------------

/** A thread's own fields as stored, with the defaults of a missing one. */
export function storedThreadRow(thread: Row, id: string): Row {
  const createdAt = textOrNull(thread.createdAt);
  return {
    id,
    title: trimmedOrNull(thread.title) ?? NEW_CHAT_TITLE,
    summary: typeof thread.summary === 'string' ? thread.summary : '',
    tags: list(thread.tags),
    status: trimmedOrNull(thread.status) ?? 'active',
    model: textOrNull(thread.model),
    ledger: list(thread.ledger),
    metadata: isRecord(thread.metadata) ? thread.metadata : null,
    createdAt,
    updatedAt: textOrNull(thread.updatedAt) || createdAt,
  };
}

export function threadOfRow(row: Row, turns: HistoryTurn[]): HistoryThread {
  const tags = row.tags;
  const ledger = row.ledger;
  return withoutMissing({
    id: String(row.id),
    title: (typeof row.title === 'string' && row.title) || NEW_CHAT_TITLE,
    summary: typeof row.summary === 'string' ? row.summary : '',
    tags: Array.isArray(tags) ? tags : [],
    status: (typeof row.status === 'string' && row.status) || 'active',
    model: row.model,
    ledger: Array.isArray(ledger) ? ledger : [],
    metadata: isRecord(row.metadata) ? row.metadata : undefined,
    createdAt: row.createdAt,
    updatedAt: (typeof row.updatedAt === 'string' && row.updatedAt) || row.createdAt,
    turns,
  }) as HistoryThread;
}

/** The turn's fields (all but its events) as stored; a missing one is null. Model call traces are kept in its metadata. */
export function storedTurnFields(turn: Row, events: readonly Row[]): Row {
  const metadata = isRecord(turn.metadata) ? { ...turn.metadata } : {};
  if (Array.isArray(turn.modelCallTraces) && turn.modelCallTraces.length > 0 && !('modelCallTraces' in metadata)) metadata.modelCallTraces = turn.modelCallTraces;
  return {
    userMessage: turn.userMessage === undefined ? null : turn.userMessage,
    startedAt: textOrNull(turn.startedAt),
    completedAt: textOrNull(turn.completedAt),
    tokenUsage: isRecord(turn.tokenUsage) ? turn.tokenUsage : EMPTY_USAGE(),
    toolCount: events.filter((event) => event.type === 'tool_call').length,
    model: textOrNull(turn.model),
    metadata: Object.keys(metadata).length > 0 ? metadata : null,
    remoteTunnelRunId: textOrNull(turn.remoteTunnelRunId),
    cloudRunId: textOrNull(turn.cloudRunId),
  };
}

/** The turn's events as stored: each with an id and a type, texts as texts. */
export function storedEvents(turn: Row, turnId: string): Row[] {
  return list(turn.rawEvents).map((item, position) => {
    const event = isRecord(item) ? item : {};
    return {
      id: trimmedOrNull(event.id) ?? `${turnId}:raw:${position}`,
      type: trimmedOrNull(event.type) ?? 'message',
      role: textOrNull(event.role),
      toolCallId: textOrNull(event.toolCallId),
      name: textOrNull(event.name),
      status: textOrNull(event.status),
      content: textOrNull(event.content),
      args: event.args === undefined ? null : event.args,
      result: textOrNull(event.result),
      error: textOrNull(event.error),
      observation: isRecord(event.observation) ? event.observation : null,
      metadata: event.metadata === undefined ? null : event.metadata,
      images: event.images === undefined ? null : event.images,
      createdAt: textOrNull(event.createdAt),
    };
  });
}

export function turnOf(id: string, fields: Row, events: readonly Row[]): HistoryTurn {
  let metadata: Json | undefined;
  let modelCallTraces: unknown[] | undefined;
  if (isRecord(fields.metadata)) {
    const { modelCallTraces: traces, ...rest } = fields.metadata;
    if (Array.isArray(traces)) modelCallTraces = traces;
    metadata = Array.isArray(traces) ? rest : fields.metadata;
  }
  return withoutMissing({
    id,
    userMessage: fields.userMessage,
    rawEvents: events.map((event) => withoutMissing({ ...event }) as HistoryRawEvent),
    startedAt: fields.startedAt,
    completedAt: fields.completedAt,
    tokenUsage: isRecord(fields.tokenUsage) ? fields.tokenUsage : EMPTY_USAGE(),
    toolCount: Number(fields.toolCount ?? 0),
    model: fields.model,
    metadata,
    modelCallTraces,
    remoteTunnelRunId: fields.remoteTunnelRunId,
    cloudRunId: fields.cloudRunId,
  }) as HistoryTurn;
}

// --- Writes of a turn ------------------------------------------------------------

/** One write of a turn: its events from `from` on (those after them dropped), and the fields that changed (all on its first write). */
export interface TurnWrite {
  from: number;
  events: Row[];
  fields: Row;
}

/** The whole finished turn, standing for its writes up to `upTo` (that one a mark saying so). */
export interface WholeTurn {
  upTo: number;
  fields: Row;
  events: Row[];
}

/** What this page knows the files of a turn hold: its last write's number, and the JSON of each event and field. */
export interface KnownTurn {
  seq: number;
  events: string[];
  fields: Record<string, string>;
}

const jsonOf = (value: unknown) => JSON.stringify(value === undefined ? null : value);

export function knownTurnOf(seq: number, fields: Row, events: readonly Row[]): KnownTurn {
  return { seq, events: events.map(jsonOf), fields: Object.fromEntries(Object.entries(fields).map(([key, value]) => [key, jsonOf(value)])) };
}

export const isFinished = (known: KnownTurn) => known.fields.completedAt !== undefined && known.fields.completedAt !== 'null';

/** What a write of the turn holds after `known`: null when nothing changed. The turn's place among the chat's turns (`order`) is the first write's. */
export function turnWrite(known: KnownTurn | null, fields: Row, events: readonly Row[]): TurnWrite | null {
  if (!known) return { from: 0, events: [...events], fields };
  const texts = events.map(jsonOf);
  let from = 0;
  while (from < texts.length && from < known.events.length && texts[from] === known.events[from]) from += 1;
  const changed: Row = {};
  for (const [key, value] of Object.entries(fields)) {
    if (key === 'order' && known.fields.order !== undefined) continue;
    if (jsonOf(value) !== known.fields[key]) changed[key] = value;
  }
  if (from === texts.length && texts.length === known.events.length && Object.keys(changed).length === 0) return null;
  return { from, events: events.slice(from), fields: changed };
}

/** The turn's fields and events after its whole record (if any) and its later writes in order. */
export function foldTurn(whole: WholeTurn | null, writes: readonly TurnWrite[]): { fields: Row; events: Row[] } {
  const fields: Row = whole ? { ...whole.fields } : {};
  const events: Row[] = whole ? [...whole.events] : [];
  for (const write of writes) {
    events.length = Math.min(events.length, Math.max(0, write.from));
    events.push(...write.events);
    Object.assign(fields, write.fields);
  }
  return { fields, events };
}

export const isTurnWrite = (value: unknown): value is TurnWrite =>
  isRecord(value) && typeof value.from === 'number' && Array.isArray(value.events) && isRecord(value.fields);

export const isWholeTurn = (value: unknown): value is WholeTurn =>
  isRecord(value) && typeof value.upTo === 'number' && Array.isArray(value.events) && isRecord(value.fields);

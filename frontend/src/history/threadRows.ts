// Threads, their turns and raw events in the history file: saving a thread
// as a whole, reading every thread back, the tab map, the project record and
// deleting threads with everything that hangs off them.
import { pruneSnapshots } from './mutationRows';
import { deleteObservationsWhere, ObservationRows } from './observationRows';
import type { Statements } from './statements';
import { THREAD_ID_REQUIRED, type HistoryIndex, type HistoryRawEvent, type HistoryThread, type HistoryTurn, type Json, type ThreadInput } from './types';
import { isRecord, jsonOrNull, parsedJson, textOrNull, trimmedOrNull, withoutMissing, type Row } from './values';

export const NEW_CHAT_TITLE = 'New Chat';
const PROJECT_KEY = 'workspace';
const EMPTY_USAGE = () => ({ prompt: 0, completion: 0, total: 0 });
const EPOCH = '1970-01-01';

const UPSERT_THREAD = `INSERT INTO threads (id, title, summary, tags_json, status, model, active_plan_json, ledger_json, metadata_json, created_at, updated_at)
  VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?)
  ON CONFLICT(id) DO UPDATE SET title = excluded.title, summary = excluded.summary, tags_json = excluded.tags_json,
    status = excluded.status, model = excluded.model, active_plan_json = NULL, ledger_json = excluded.ledger_json,
    metadata_json = excluded.metadata_json, created_at = excluded.created_at, updated_at = excluded.updated_at`;

const UPSERT_TURN = `INSERT INTO turns (id, thread_id, turn_index, user_message_json, started_at, completed_at, token_usage_json, tool_count, model, metadata_json, remote_tunnel_run_id, cloud_run_id)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
  ON CONFLICT(id) DO UPDATE SET thread_id = excluded.thread_id, turn_index = excluded.turn_index,
    user_message_json = excluded.user_message_json, started_at = excluded.started_at, completed_at = excluded.completed_at,
    token_usage_json = excluded.token_usage_json, tool_count = excluded.tool_count, model = excluded.model,
    metadata_json = excluded.metadata_json, remote_tunnel_run_id = excluded.remote_tunnel_run_id, cloud_run_id = excluded.cloud_run_id`;

const INSERT_EVENT = `INSERT OR REPLACE INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name, status, content, args_json, result, error, metadata_json, images_json, created_at)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`;

const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const hasKeys = (value: unknown): value is Json => isRecord(value) && Object.keys(value).length > 0;

/** The thread's id, trimmed; fails without one. */
export function threadIdOf(thread: ThreadInput | null | undefined): string {
  const id = trimmedOrNull(thread?.id);
  if (!id) throw new Error(THREAD_ID_REQUIRED);
  return id;
}

/**
 * The turn's metadata column. A turn read back hands its model call traces out beside its
 * metadata; saving it again puts them back, so that a load and a save lose nothing.
 */
function turnMetadataJson(turn: Row): string | null {
  const metadata = isRecord(turn.metadata) ? { ...turn.metadata } : {};
  if (Array.isArray(turn.modelCallTraces) && turn.modelCallTraces.length > 0 && !('modelCallTraces' in metadata)) {
    metadata.modelCallTraces = turn.modelCallTraces;
  }
  return hasKeys(metadata) ? JSON.stringify(metadata) : null;
}

function deleteTurnChildren(statements: Statements, turnId: string): void {
  deleteObservationsWhere(statements, 'turn_id = ?', [turnId]);
  statements.run('DELETE FROM raw_events WHERE turn_id = ?', [turnId]);
  statements.run('DELETE FROM model_call_traces WHERE turn_id = ?', [turnId]);
}

function writeEvents(statements: Statements, threadId: string, turnId: string, events: unknown[], writeObservation: (id: string, observation: unknown) => void): void {
  events.forEach((item, position) => {
    const event = isRecord(item) ? item : {};
    const storageId = `${turnId}:${position}`;
    statements.run(INSERT_EVENT, [
      storageId,
      trimmedOrNull(event.id) ?? `${turnId}:raw:${position}`,
      threadId,
      turnId,
      position,
      trimmedOrNull(event.type) ?? 'message',
      textOrNull(event.role),
      textOrNull(event.toolCallId),
      textOrNull(event.name),
      textOrNull(event.status),
      textOrNull(event.content),
      jsonOrNull(event.args),
      textOrNull(event.result),
      textOrNull(event.error),
      jsonOrNull(event.metadata),
      jsonOrNull(event.images),
      textOrNull(event.createdAt),
    ]);
    writeObservation(storageId, event.observation);
  });
}

interface StoredTurn {
  id: string;
  startedAt: string | null;
  finished: boolean;
}

/**
 * The thread's turns as they are to be kept: the ones it names, in its order, and (with
 * `known`) the stored ones it does not know of, placed by their starts.
 */
function turnOrder(names: { id: string; startedAt: string | null }[], stored: StoredTurn[], known: ReadonlySet<string> | null): { id: string; write: boolean }[] {
  const named = new Set(names.map((turn) => turn.id));
  const order = names.map((turn) => ({ ...turn, write: true }));
  if (!known) return order;
  const others = stored.filter((turn) => !named.has(turn.id) && !known.has(turn.id)).map((turn) => ({ id: turn.id, startedAt: turn.startedAt, write: false }));
  const all = [...order, ...others];
  if (others.length > 0 && all.every((turn) => turn.startedAt)) all.sort((a, b) => (a.startedAt! < b.startedAt! ? -1 : a.startedAt! > b.startedAt! ? 1 : 0));
  return all.map(({ id, write }) => ({ id, write }));
}

/**
 * Saves the thread in one transaction: its row, its turns in order and their events; the turns
 * it does not name are removed (only the `knownTurnIds` among them, when given).
 */
export function saveThreadRows(
  statements: Statements,
  thread: ThreadInput,
  writeObservation: (id: string, observation: unknown) => void,
  knownTurnIds: readonly string[] | null = null,
): void {
  const id = threadIdOf(thread);
  const turns = list(thread.turns).filter(isRecord);
  const createdAt = textOrNull(thread.createdAt);
  const known = knownTurnIds ? new Set(knownTurnIds) : null;
  statements.transaction(() => {
    statements.run(UPSERT_THREAD, [
      id,
      trimmedOrNull(thread.title) ?? NEW_CHAT_TITLE,
      typeof thread.summary === 'string' ? thread.summary : '',
      JSON.stringify(list(thread.tags)),
      trimmedOrNull(thread.status) ?? 'active',
      textOrNull(thread.model),
      JSON.stringify(list(thread.ledger)),
      jsonOrNull(isRecord(thread.metadata) ? thread.metadata : null),
      createdAt,
      textOrNull(thread.updatedAt) || createdAt,
    ]);
    const turnIds = turns.map((turn, index) => trimmedOrNull(turn.id) ?? `${id}:turn:${index}`);
    const kept = new Set(turnIds);
    const stored: StoredTurn[] = statements
      .all('SELECT id, started_at, completed_at FROM turns WHERE thread_id = ? ORDER BY turn_index', [id])
      .map((row) => ({ id: String(row.id), startedAt: textOrNull(row.started_at), finished: textOrNull(row.completed_at) !== null }));
    for (const { id: turnId } of stored) {
      if (kept.has(turnId) || (known && !known.has(turnId))) continue;
      deleteTurnChildren(statements, turnId);
      statements.run('DELETE FROM turns WHERE id = ?', [turnId]);
    }
    const finished = new Set(stored.filter((turn) => turn.finished).map((turn) => turn.id));
    const byId = new Map(turns.map((turn, index) => [turnIds[index], turn]));
    const order = turnOrder(turnIds.map((turnId, index) => ({ id: turnId, startedAt: textOrNull(turns[index].startedAt) })), stored, known);
    order.forEach(({ id: turnId, write }, index) => {
      const turn = byId.get(turnId);
      // A turn the file holds finished stays as it is: a page that saw it still running does not take it back.
      if (!write || !turn || (known && finished.has(turnId) && textOrNull(turn.completedAt) === null)) {
        statements.run('UPDATE turns SET turn_index = ? WHERE id = ?', [index, turnId]);
        return;
      }
      const events = list(turn.rawEvents);
      deleteTurnChildren(statements, turnId);
      statements.run(UPSERT_TURN, [
        turnId,
        id,
        index,
        jsonOrNull(turn.userMessage),
        textOrNull(turn.startedAt),
        textOrNull(turn.completedAt),
        JSON.stringify(isRecord(turn.tokenUsage) ? turn.tokenUsage : EMPTY_USAGE()),
        events.filter((event) => isRecord(event) && event.type === 'tool_call').length,
        textOrNull(turn.model),
        turnMetadataJson(turn),
        textOrNull(turn.remoteTunnelRunId),
        textOrNull(turn.cloudRunId),
      ]);
      writeEvents(statements, id, turnId, events, writeObservation);
    });
  });
}

/** Replaces the tab map with the entries whose thread exists. */
export function saveTabMapRows(statements: Statements, tabThreadMap: Record<string, string>): void {
  statements.transaction(() => {
    statements.run('DELETE FROM tab_thread_map');
    for (const [scope, threadId] of Object.entries(isRecord(tabThreadMap) ? tabThreadMap : {})) {
      const id = trimmedOrNull(threadId);
      if (!scope || !id || !statements.first('SELECT 1 AS found FROM threads WHERE id = ?', [id])) continue;
      statements.run('INSERT OR REPLACE INTO tab_thread_map (scope, thread_id) VALUES (?, ?)', [scope, id]);
    }
  });
}

export function saveProjectRow(statements: Statements, project: Json | null): void {
  if (project === null || project === undefined) statements.run('DELETE FROM meta WHERE key = ?', [PROJECT_KEY]);
  else statements.run('INSERT OR REPLACE INTO meta (key, value_json) VALUES (?, ?)', [PROJECT_KEY, JSON.stringify(project)]);
}

/** Deletes the threads with their mutations, turns, events, observations and traces, in one transaction. */
export function deleteThreadRows(statements: Statements, threadIds: readonly unknown[]): void {
  const ids = [...new Set(threadIds.map(trimmedOrNull).filter((id): id is string => id !== null))];
  if (ids.length === 0) return;
  const ofThread = 'turn_id IN (SELECT id FROM turns WHERE thread_id = ?)';
  statements.transaction(() => {
    for (const id of ids) {
      statements.run('DELETE FROM workspace_mutation_files WHERE mutation_id IN (SELECT id FROM workspace_mutations WHERE thread_id = ?)', [id]);
      statements.run('DELETE FROM workspace_mutations WHERE thread_id = ?', [id]);
    }
    pruneSnapshots(statements);
    for (const id of ids) {
      deleteObservationsWhere(statements, ofThread, [id]);
      statements.run(`DELETE FROM raw_events WHERE ${ofThread}`, [id]);
      statements.run(`DELETE FROM model_call_traces WHERE ${ofThread}`, [id]);
      statements.run('DELETE FROM turns WHERE thread_id = ?', [id]);
      statements.run('DELETE FROM threads WHERE id = ?', [id]);
    }
  });
}

// --- Reading back -------------------------------------------------------------

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

function eventRecord(row: Row, observations: ObservationRows): HistoryRawEvent {
  const storageId = text(row.storage_id) ?? `${row.turn_id}:${row.event_index}`;
  return withoutMissing({
    id: row.id,
    type: row.type,
    role: row.role,
    toolCallId: row.tool_call_id,
    name: row.name,
    status: row.status,
    content: row.content,
    args: parsedJson(row.args_json, undefined),
    result: row.result,
    error: row.error,
    observation: observations.observationOf(storageId),
    metadata: parsedJson(row.metadata_json, undefined),
    images: parsedJson(row.images_json, undefined),
    createdAt: row.created_at,
  }) as HistoryRawEvent;
}

function turnRecord(row: Row, rawEvents: HistoryRawEvent[]): HistoryTurn {
  const stored = parsedJson(row.metadata_json, null);
  let metadata: Json | undefined;
  let modelCallTraces: unknown[] | undefined;
  if (isRecord(stored)) {
    const { modelCallTraces: traces, ...rest } = stored;
    if (Array.isArray(traces)) modelCallTraces = traces;
    metadata = Array.isArray(traces) ? rest : stored;
  }
  const usage = parsedJson(row.token_usage_json, null);
  return withoutMissing({
    id: String(row.id),
    userMessage: parsedJson(row.user_message_json, undefined),
    rawEvents,
    startedAt: row.started_at,
    completedAt: row.completed_at,
    tokenUsage: isRecord(usage) ? usage : EMPTY_USAGE(),
    toolCount: Number(row.tool_count ?? 0),
    model: row.model,
    metadata,
    modelCallTraces,
    remoteTunnelRunId: row.remote_tunnel_run_id,
    cloudRunId: row.cloud_run_id,
  }) as HistoryTurn;
}

function threadRecord(row: Row, turns: HistoryTurn[]): HistoryThread {
  const tags = parsedJson(row.tags_json, []);
  const ledger = parsedJson(row.ledger_json, []);
  const metadata = parsedJson(row.metadata_json, undefined);
  return withoutMissing({
    id: String(row.id),
    title: text(row.title) || NEW_CHAT_TITLE,
    summary: text(row.summary) ?? '',
    tags: Array.isArray(tags) ? tags : [],
    status: text(row.status) || 'active',
    model: row.model,
    ledger: Array.isArray(ledger) ? ledger : [],
    metadata: isRecord(metadata) ? metadata : undefined,
    createdAt: row.created_at,
    updatedAt: text(row.updated_at) || row.created_at,
    turns,
  }) as HistoryThread;
}

function groupBy(rows: Row[], key: string): Map<string, Row[]> {
  const out = new Map<string, Row[]>();
  for (const row of rows) {
    const id = String(row[key]);
    const group = out.get(id);
    if (group) group.push(row);
    else out.set(id, [row]);
  }
  return out;
}

export function loadIndexRows(statements: Statements): HistoryIndex {
  const threadRows = statements.all(
    `SELECT * FROM threads ORDER BY COALESCE(julianday(updated_at), julianday(created_at), julianday('${EPOCH}')) DESC`,
  );
  const turnsByThread = groupBy(statements.tableRows('turns', '1 = 1', 'thread_id, turn_index'), 'thread_id');
  const eventsByTurn = groupBy(statements.tableRows('raw_events', '1 = 1', 'turn_id, event_index'), 'turn_id');
  const observations = new ObservationRows(statements);
  const threads = threadRows.map((row) =>
    threadRecord(
      row,
      (turnsByThread.get(String(row.id)) ?? []).map((turn) =>
        turnRecord(turn, (eventsByTurn.get(String(turn.id)) ?? []).map((event) => eventRecord(event, observations))),
      ),
    ),
  );
  const tabThreadMap: Record<string, string> = {};
  for (const row of statements.all('SELECT scope, thread_id FROM tab_thread_map ORDER BY scope')) tabThreadMap[String(row.scope)] = String(row.thread_id);
  const project = parsedJson(statements.first('SELECT value_json FROM meta WHERE key = ?', [PROJECT_KEY])?.value_json, null);
  return { threads, tabThreadMap, project: isRecord(project) ? project : null };
}

// An event's observation in the history file: one row of scalar fields and
// the rows of its lists (paths, files, blocks, entries, sources), written
// from the page's observation record and rebuilt from the rows again.
import { OBSERVATION_COLUMNS, OBSERVATION_COUNT_COLUMNS, OBSERVATION_FLAG_COLUMNS, OBSERVATION_TEXT_COLUMNS } from './schema';
import type { Statements } from './statements';
import { finiteOrNull, flagOrNull, isRecord, snakeToCamel, trimmedOrNull, withoutMissing, type Bindable, type Row } from './values';

/** Where each list of an observation is kept: its table, its relation and its key in the record. */
const PATH_LISTS = [
  { relation: 'paths', key: 'paths' },
  { relation: 'queries', key: 'queries' },
  { relation: 'expanded_folders', key: 'expandedFolders' },
  { relation: 'resolved_targets', key: 'resolvedTargets' },
] as const;
const FILE_LISTS = [
  { relation: 'files', key: 'files' },
  { relation: 'edits', key: 'edits' },
  { relation: 'completed_changes', key: 'completed_changes' },
] as const;
const BLOCK_LISTS = [
  { relation: 'blocks', key: 'blocks' },
  { relation: 'context', key: 'contextBlocks' },
] as const;
const ENTRY_LIST = { relation: 'expanded_entries', key: 'expandedEntries' } as const;

/** Block ids made up for blocks written without one; such a block reads back under its path. */
export const GENERATED_BLOCK_ID = 'editable_block_id_';

export const OBSERVATION_TABLES = [
  'raw_event_observations',
  'raw_event_observation_paths',
  'raw_event_observation_files',
  'raw_event_observation_blocks',
  'raw_event_observation_sources',
  'raw_event_observation_entries',
] as const;

const INSERT_OBSERVATION = `INSERT OR REPLACE INTO raw_event_observations (storage_id, ${OBSERVATION_COLUMNS.join(', ')}) VALUES (?${', ?'.repeat(OBSERVATION_COLUMNS.length)})`;
const INSERT_PATH = 'INSERT OR REPLACE INTO raw_event_observation_paths (storage_id, relation, ordinal, path) VALUES (?, ?, ?, ?)';
const INSERT_FILE =
  'INSERT OR REPLACE INTO raw_event_observation_files (storage_id, relation, ordinal, path, block_id, operation, mode, status, start_line, end_line, content_hash, content_chars, replacement_chars, old_content_chars, old_content, new_content) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)';
const INSERT_BLOCK =
  'INSERT OR REPLACE INTO raw_event_observation_blocks (storage_id, relation, ordinal, block_id, path, lane, kind, name, block_role, start_line, end_line, total_lines, complete_file, edit_mode, content) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)';
const INSERT_SOURCE = 'INSERT OR REPLACE INTO raw_event_observation_sources (storage_id, ordinal, title, url) VALUES (?, ?, ?, ?)';
const INSERT_ENTRY = 'INSERT OR REPLACE INTO raw_event_observation_entries (storage_id, relation, ordinal, path, kind, line_count) VALUES (?, ?, ?, ?, ?, ?)';

const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const first = (row: Row, ...keys: string[]) => keys.map((key) => row[key]).find((value) => value !== undefined && value !== null);
/** Content is kept as it is: only missing or non-text values become NULL. */
const rawText = (value: unknown) => (typeof value === 'string' ? value : null);

function scalarValues(observation: Row): Bindable[] {
  const fieldOf = (column: string) => (column === 'planned_item_id' ? first(observation, 'plannedItemId', 'planned_item_id') : observation[snakeToCamel(column)]);
  return [
    ...OBSERVATION_TEXT_COLUMNS.map((column) => trimmedOrNull(fieldOf(column))),
    ...OBSERVATION_COUNT_COLUMNS.map((column) => finiteOrNull(fieldOf(column))),
    ...OBSERVATION_FLAG_COLUMNS.map((column) => flagOrNull(fieldOf(column))),
  ];
}

/** Path list items: texts (or records with a path), trimmed, empty and repeated ones dropped. */
function pathItems(value: unknown): string[] {
  const seen = new Set<string>();
  for (const item of list(value)) {
    const path = trimmedOrNull(isRecord(item) ? item.path : item);
    if (path !== null) seen.add(path);
  }
  return [...seen];
}

function rangeOf(row: Row): { start: number | null; end: number | null } {
  const range = list(row.ranges).find(isRecord);
  return {
    start: finiteOrNull(first(range ?? {}, 'start') ?? first(row, 'startLine', 'start_line', 'start')),
    end: finiteOrNull(first(range ?? {}, 'end') ?? first(row, 'endLine', 'end_line', 'end')),
  };
}

/** Writes an event's observation rows; nothing for an event without an observation. */
export function writeObservation(statements: Statements, storageId: string, observation: unknown): void {
  if (!isRecord(observation)) return;
  statements.run(INSERT_OBSERVATION, [storageId, ...scalarValues(observation)]);
  for (const { relation, key } of PATH_LISTS) {
    pathItems(observation[key]).forEach((path, ordinal) => statements.run(INSERT_PATH, [storageId, relation, ordinal, path]));
  }
  for (const { relation, key } of FILE_LISTS) {
    const items = list(key === 'completed_changes' ? (observation.completed_changes ?? observation.completedChanges) : observation[key]);
    items.forEach((item, ordinal) => {
      const row = isRecord(item) ? item : { path: item };
      const { start, end } = rangeOf(row);
      statements.run(INSERT_FILE, [
        storageId,
        relation,
        ordinal,
        trimmedOrNull(row.path),
        trimmedOrNull(first(row, 'editable_block_id', 'blockId', 'block_id')),
        trimmedOrNull(first(row, 'operation', 'kind')),
        trimmedOrNull(row.mode),
        trimmedOrNull(row.status),
        start,
        end,
        trimmedOrNull(first(row, 'contentHash', 'content_hash')),
        finiteOrNull(first(row, 'contentChars', 'content_chars', 'content_bytes')),
        finiteOrNull(first(row, 'replacementChars', 'replacement_chars')),
        finiteOrNull(first(row, 'oldContentChars', 'old_content_chars')),
        rawText(first(row, 'oldContent', 'old_content')),
        rawText(first(row, 'newContent', 'new_content')),
      ]);
    });
  }
  for (const { relation, key } of BLOCK_LISTS) {
    list(observation[key]).forEach((item, ordinal) => {
      if (!isRecord(item)) return;
      statements.run(INSERT_BLOCK, [
        storageId,
        relation,
        ordinal,
        trimmedOrNull(first(item, 'id', 'blockId', 'block_id')) ?? `${GENERATED_BLOCK_ID}${ordinal}`,
        trimmedOrNull(item.path),
        trimmedOrNull(item.lane),
        trimmedOrNull(item.kind),
        trimmedOrNull(item.name),
        trimmedOrNull(first(item, 'block_role', 'blockRole')),
        finiteOrNull(first(item, 'start', 'startLine')),
        finiteOrNull(first(item, 'end', 'endLine')),
        finiteOrNull(item.totalLines),
        flagOrNull(item.completeFile),
        trimmedOrNull(item.editMode),
        rawText(item.content),
      ]);
    });
  }
  list(observation.sources).forEach((item, ordinal) => {
    const url = isRecord(item) ? trimmedOrNull(item.url) : null;
    if (url !== null) statements.run(INSERT_SOURCE, [storageId, ordinal, trimmedOrNull((item as Row).title), url]);
  });
  list(observation[ENTRY_LIST.key]).forEach((item, ordinal) => {
    const row = isRecord(item) ? item : { path: item };
    const path = trimmedOrNull(row.path);
    if (path !== null) statements.run(INSERT_ENTRY, [storageId, ENTRY_LIST.relation, ordinal, path, trimmedOrNull(row.kind), finiteOrNull(row.lineCount)]);
  });
}

/** Deletes the observation rows of every event of the turns picked by `where` (an SQL condition on raw_events). */
export function deleteObservationsWhere(statements: Statements, where: string, bind: readonly Bindable[]): void {
  for (const table of OBSERVATION_TABLES) {
    statements.run(`DELETE FROM ${table} WHERE storage_id IN (SELECT storage_id FROM raw_events WHERE ${where})`, bind);
  }
}

// --- Reading back -------------------------------------------------------------

const asFlag = (value: unknown) => (value === null || value === undefined ? undefined : Number(value) !== 0);

function fileRecord(row: Row): Row {
  const start = finiteOrNull(row.start_line);
  const end = finiteOrNull(row.end_line);
  return withoutMissing({
    path: row.path,
    editable_block_id: row.block_id,
    operation: row.operation,
    mode: row.mode,
    status: row.status,
    ranges: start !== null && end !== null ? [{ start, end }] : [],
    contentHash: row.content_hash,
    contentChars: row.content_chars,
    replacementChars: row.replacement_chars,
    oldContentChars: row.old_content_chars,
  });
}

function blockRecord(row: Row): Row {
  const blockId = String(row.block_id ?? '');
  return withoutMissing({
    id: blockId.startsWith(GENERATED_BLOCK_ID) ? row.path : blockId,
    path: row.path,
    lane: row.lane,
    kind: row.kind,
    name: row.name,
    block_role: row.block_role,
    start: row.start_line,
    end: row.end_line,
    totalLines: row.total_lines,
    completeFile: asFlag(row.complete_file),
    editMode: row.edit_mode,
    content: row.content,
  });
}

/** The rows of every observation table, grouped by storage id, to rebuild observations from. */
export class ObservationRows {
  private readonly scalars = new Map<string, Row>();
  private readonly lists = new Map<string, Map<string, Row[]>>();

  constructor(statements: Statements, where = '1 = 1', bind: readonly Bindable[] = []) {
    const picked = `storage_id IN (SELECT storage_id FROM raw_events WHERE ${where})`;
    const rowsOf = (table: string) => statements.tableRows(table, picked, 'storage_id, ordinal', bind);
    for (const row of statements.tableRows('raw_event_observations', picked, '', bind)) {
      this.scalars.set(String(row.storage_id), row);
    }
    const group = (key: string, rows: Row[], toRecord: (row: Row) => unknown) => {
      for (const row of rows) {
        const id = String(row.storage_id);
        const listName = `${key}:${row.relation ?? ''}`;
        let byList = this.lists.get(id);
        if (!byList) this.lists.set(id, (byList = new Map()));
        const items = byList.get(listName) ?? [];
        items.push(toRecord(row) as Row);
        byList.set(listName, items);
      }
    };
    group('path', rowsOf('raw_event_observation_paths'), (row) => row.path);
    group('file', rowsOf('raw_event_observation_files'), fileRecord);
    group('block', rowsOf('raw_event_observation_blocks'), blockRecord);
    group('source', rowsOf('raw_event_observation_sources'), (row) => withoutMissing({ title: row.title, url: row.url }));
    group('entry', rowsOf('raw_event_observation_entries'), (row) => withoutMissing({ path: row.path, kind: row.kind, lineCount: row.line_count }));
  }

  /** The event's observation; undefined when it has no observation row and no list rows. */
  observationOf(storageId: string): Row | undefined {
    const scalar = this.scalars.get(storageId);
    const byList = this.lists.get(storageId);
    if (!scalar && !byList) return undefined;
    const observation: Row = {};
    if (scalar) {
      for (const column of OBSERVATION_TEXT_COLUMNS) observation[snakeToCamel(column)] = scalar[column];
      for (const column of OBSERVATION_COUNT_COLUMNS) observation[snakeToCamel(column)] = scalar[column];
      for (const column of OBSERVATION_FLAG_COLUMNS) observation[snakeToCamel(column)] = asFlag(scalar[column]);
      observation.planned_item_id = scalar.planned_item_id;
    }
    const put = (key: string, listName: string) => {
      const items = byList?.get(listName);
      if (items && items.length > 0) observation[key] = items;
    };
    for (const { relation, key } of PATH_LISTS) put(key, `path:${relation}`);
    for (const { relation, key } of FILE_LISTS) put(key, `file:${relation}`);
    for (const { relation, key } of BLOCK_LISTS) put(key, `block:${relation}`);
    put(ENTRY_LIST.key, `entry:${ENTRY_LIST.relation}`);
    put('sources', 'source:');
    return withoutMissing(observation);
  }
}

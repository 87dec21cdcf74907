// The history file's tables, indexes and feed view, and the columns added
// since the first files were written. The script is idempotent: it runs on
// every open, and the feed view is dropped and made again each time.

export const HISTORY_USER_VERSION = 1;
export const FEED_VIEW = 'conversation_feed_ui_v1';

/** The observation's text columns, in table order. */
export const OBSERVATION_TEXT_COLUMNS = [
  'kind',
  'source',
  'summary',
  'code',
  'path',
  'scope',
  'query',
  'purpose',
  'mode',
  'command',
  'terminal_status',
  'terminal_session_id',
  'terminal_reason',
  'terminal_intent',
  'input_prompt',
  'failure_path',
  'failure_detail',
  'resolution',
  'planned_item_id',
] as const;

export const OBSERVATION_COUNT_COLUMNS = ['searched_files', 'match_count', 'file_count', 'block_count', 'exit_code'] as const;

export const OBSERVATION_FLAG_COLUMNS = [
  'applied',
  'unavailable',
  'synthetic_proof',
  'rejected',
  'user_rejected',
  'internal_only',
  'model_visible',
  'covered_by_workspace_tree',
  'absorbed_into_workspace_tree',
  'post_edit_state',
  'chat_research_needs_more_research',
  'terminal_repair_attempt',
] as const;

export const OBSERVATION_COLUMNS = [...OBSERVATION_TEXT_COLUMNS, ...OBSERVATION_COUNT_COLUMNS, ...OBSERVATION_FLAG_COLUMNS];

const observationColumnsSql = [
  ...OBSERVATION_TEXT_COLUMNS.map((c) => `${c} TEXT`),
  ...OBSERVATION_COUNT_COLUMNS.map((c) => `${c} INTEGER`),
  ...OBSERVATION_FLAG_COLUMNS.map((c) => `${c} INTEGER`),
].join(',\n  ');

const TABLES = `
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value_json TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS threads (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  summary TEXT NOT NULL DEFAULT '',
  tags_json TEXT NOT NULL DEFAULT '[]',
  status TEXT NOT NULL DEFAULT 'active',
  model TEXT,
  active_plan_json TEXT,
  ledger_json TEXT NOT NULL DEFAULT '[]',
  metadata_json TEXT,
  created_at TEXT,
  updated_at TEXT
);
CREATE TABLE IF NOT EXISTS turns (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES threads(id) ON DELETE CASCADE,
  turn_index INTEGER NOT NULL,
  user_message_json TEXT,
  started_at TEXT,
  completed_at TEXT,
  token_usage_json TEXT NOT NULL DEFAULT '{}',
  tool_count INTEGER NOT NULL DEFAULT 0,
  model TEXT,
  metadata_json TEXT,
  remote_tunnel_run_id TEXT,
  cloud_run_id TEXT
);
CREATE INDEX IF NOT EXISTS idx_turns_thread_order ON turns(thread_id, turn_index);
CREATE TABLE IF NOT EXISTS tab_thread_map (
  scope TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS raw_events (
  storage_id TEXT PRIMARY KEY,
  id TEXT NOT NULL,
  thread_id TEXT NOT NULL,
  turn_id TEXT NOT NULL REFERENCES turns(id) ON DELETE CASCADE,
  event_index INTEGER NOT NULL,
  type TEXT NOT NULL,
  role TEXT,
  tool_call_id TEXT,
  name TEXT,
  status TEXT,
  content TEXT,
  args_json TEXT,
  result TEXT,
  error TEXT,
  metadata_json TEXT,
  images_json TEXT,
  created_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_raw_events_turn_order ON raw_events(turn_id, event_index);
CREATE INDEX IF NOT EXISTS idx_raw_events_tool_call ON raw_events(turn_id, tool_call_id);
CREATE TABLE IF NOT EXISTS raw_event_observations (
  storage_id TEXT PRIMARY KEY REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  ${observationColumnsSql}
);
CREATE TABLE IF NOT EXISTS raw_event_observation_paths (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  relation TEXT NOT NULL,
  ordinal INTEGER NOT NULL,
  path TEXT NOT NULL,
  PRIMARY KEY (storage_id, relation, ordinal)
);
CREATE TABLE IF NOT EXISTS raw_event_observation_files (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  relation TEXT NOT NULL,
  ordinal INTEGER NOT NULL,
  path TEXT,
  block_id TEXT,
  operation TEXT,
  mode TEXT,
  status TEXT,
  start_line INTEGER,
  end_line INTEGER,
  content_hash TEXT,
  content_chars INTEGER,
  replacement_chars INTEGER,
  old_content_chars INTEGER,
  old_content TEXT,
  new_content TEXT,
  PRIMARY KEY (storage_id, relation, ordinal)
);
CREATE TABLE IF NOT EXISTS raw_event_observation_blocks (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  relation TEXT NOT NULL,
  ordinal INTEGER NOT NULL,
  block_id TEXT NOT NULL,
  path TEXT,
  lane TEXT,
  kind TEXT,
  name TEXT,
  block_role TEXT,
  start_line INTEGER,
  end_line INTEGER,
  total_lines INTEGER,
  complete_file INTEGER,
  edit_mode TEXT,
  content TEXT,
  PRIMARY KEY (storage_id, relation, ordinal)
);
CREATE TABLE IF NOT EXISTS raw_event_observation_sources (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL,
  title TEXT,
  url TEXT NOT NULL,
  PRIMARY KEY (storage_id, ordinal)
);
CREATE TABLE IF NOT EXISTS raw_event_observation_entries (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  relation TEXT NOT NULL,
  ordinal INTEGER NOT NULL,
  path TEXT NOT NULL,
  kind TEXT,
  line_count INTEGER,
  PRIMARY KEY (storage_id, relation, ordinal)
);
CREATE TABLE IF NOT EXISTS model_call_traces (
  storage_id TEXT PRIMARY KEY,
  turn_id TEXT NOT NULL REFERENCES turns(id) ON DELETE CASCADE,
  trace_index INTEGER NOT NULL,
  iteration INTEGER,
  model TEXT,
  prompt_tokens INTEGER NOT NULL DEFAULT 0,
  completion_tokens INTEGER NOT NULL DEFAULT 0,
  total_tokens INTEGER NOT NULL DEFAULT 0,
  cached_tokens INTEGER NOT NULL DEFAULT 0,
  message_count INTEGER NOT NULL DEFAULT 0,
  assistant_chars INTEGER NOT NULL DEFAULT 0,
  had_tool_calls INTEGER NOT NULL DEFAULT 0,
  available_tools_json TEXT NOT NULL DEFAULT '[]',
  tool_calls_json TEXT NOT NULL DEFAULT '[]',
  trace_json TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX IF NOT EXISTS idx_model_call_traces_turn_order ON model_call_traces(turn_id, trace_index);
CREATE TABLE IF NOT EXISTS file_snapshots (
  id TEXT PRIMARY KEY,
  sha256 TEXT NOT NULL,
  content TEXT NOT NULL,
  byte_length INTEGER NOT NULL DEFAULT 0,
  line_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS workspace_mutations (
  id TEXT PRIMARY KEY,
  thread_id TEXT,
  turn_id TEXT,
  raw_event_storage_id TEXT,
  tool_call_id TEXT,
  tool_name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'applied',
  created_at TEXT NOT NULL,
  rolled_back_at TEXT,
  rollback_mutation_id TEXT,
  summary_json TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX IF NOT EXISTS idx_workspace_mutations_order ON workspace_mutations(created_at DESC, id DESC);
CREATE INDEX IF NOT EXISTS idx_workspace_mutations_thread_turn ON workspace_mutations(thread_id, turn_id);
CREATE TABLE IF NOT EXISTS workspace_mutation_files (
  mutation_id TEXT NOT NULL REFERENCES workspace_mutations(id) ON DELETE CASCADE,
  path TEXT NOT NULL,
  operation TEXT NOT NULL,
  mode TEXT,
  block_id TEXT,
  range_json TEXT,
  before_snapshot_id TEXT,
  after_snapshot_id TEXT,
  before_sha256 TEXT,
  after_sha256 TEXT,
  args_json TEXT,
  PRIMARY KEY (mutation_id, path)
);
CREATE INDEX IF NOT EXISTS idx_workspace_mutation_files_path ON workspace_mutation_files(path);
`;

/** Columns added after the first files: each is added as TEXT when a file lacks it. */
export const ADDED_COLUMNS: readonly { table: string; column: string }[] = [
  { table: 'turns', column: 'remote_tunnel_run_id' },
  { table: 'threads', column: 'metadata_json' },
  { table: 'raw_event_observation_blocks', column: 'edit_mode' },
  { table: 'raw_event_observation_blocks', column: 'content' },
];

// --- The feed view -------------------------------------------------------

/** The metadata key of an event, or NULL when it has no readable metadata. */
const meta = (alias: string, key: string) =>
  `(CASE WHEN json_valid(${alias}.metadata_json) THEN json_extract(${alias}.metadata_json, '$.${key}') END)`;

/** The id a tool call or result is paired by: its tool call id, else its own id. */
const callKey = (alias: string) => `COALESCE(NULLIF(${alias}.tool_call_id, ''), ${alias}.id)`;

/** A result's own status, else "error" when it has an error, else "done". */
const settledStatus = (alias: string) =>
  `COALESCE(NULLIF(${alias}.status, ''), CASE WHEN COALESCE(${alias}.error, '') <> '' THEN 'error' ELSE 'done' END)`;

const ITEM_COLUMNS =
  'thread_id, turn_id, item_id, item_kind, item_role, display_group_id, turn_index, event_index, status, name, content, args_json, result, error, metadata_json, images_json, created_at, observation_storage_id';

const messageItems = `
  SELECT t.thread_id, t.id, e.id,
    CASE
      WHEN e.type = 'system' THEN 'system'
      WHEN e.role = 'user' THEN 'user_message'
      WHEN ${meta('e', 'reasoning')} = 1 OR ${meta('e', 'liveKind')} = 'reasoning' THEN 'reasoning'
      ELSE 'assistant_text'
    END,
    CASE WHEN e.type = 'system' THEN 'system' ELSE e.role END,
    CASE WHEN e.type = 'message' AND e.role = 'assistant' THEN t.id || ':assistant' ELSE e.id END,
    t.turn_index, e.event_index, e.status, e.name, e.content, e.args_json, e.result, e.error,
    e.metadata_json, e.images_json, e.created_at, e.storage_id
  FROM raw_events e JOIN turns t ON t.id = e.turn_id
  WHERE e.type = 'system'
    OR (e.type = 'message' AND e.role = 'user')
    OR (e.type = 'message' AND e.role = 'assistant' AND COALESCE(${meta('e', 'ephemeralForModel')}, 0) <> 1)`;

const toolCallItems = `
  SELECT t.thread_id, t.id, ${callKey('c')}, 'tool', 'tool', ${callKey('c')},
    t.turn_index, c.event_index,
    COALESCE(NULLIF(r.status, ''), NULLIF(c.status, ''), 'running'),
    c.name, c.content, c.args_json, r.result, r.error,
    COALESCE(r.metadata_json, c.metadata_json), c.images_json, c.created_at,
    COALESCE(r.storage_id, c.storage_id)
  FROM raw_events c JOIN turns t ON t.id = c.turn_id
  LEFT JOIN raw_events r ON r.storage_id = (
    SELECT n.storage_id FROM raw_events n
    WHERE n.turn_id = c.turn_id AND n.type = 'tool_result' AND n.tool_call_id = ${callKey('c')}
    ORDER BY n.event_index DESC LIMIT 1)
  WHERE c.type = 'tool_call'`;

const orphanResultItems = `
  SELECT t.thread_id, t.id, ${callKey('r')}, 'tool', 'tool', ${callKey('r')},
    t.turn_index, r.event_index, ${settledStatus('r')},
    r.name, r.content, r.args_json, r.result, r.error, r.metadata_json, r.images_json, r.created_at, r.storage_id
  FROM raw_events r JOIN turns t ON t.id = r.turn_id
  WHERE r.type = 'tool_result'
    AND NOT EXISTS (SELECT 1 FROM raw_events c WHERE c.turn_id = r.turn_id AND c.type = 'tool_call' AND ${callKey('c')} = ${callKey('r')})
    AND NOT EXISTS (SELECT 1 FROM raw_events n WHERE n.turn_id = r.turn_id AND n.type = 'tool_result'
      AND ${callKey('n')} = ${callKey('r')} AND n.event_index > r.event_index)`;

const legacyToolItems = `
  SELECT t.thread_id, t.id, e.id, 'tool', 'tool', e.id,
    t.turn_index, e.event_index, ${settledStatus('e')},
    e.name, e.content, e.args_json, e.result, e.error, e.metadata_json, e.images_json, e.created_at, e.storage_id
  FROM raw_events e JOIN turns t ON t.id = e.turn_id
  WHERE e.type = 'message' AND COALESCE(e.role, '') = '' AND COALESCE(e.name, '') <> ''`;

const fileElement = (alias: string) =>
  `json_object('path', ${alias}.path, 'editable_block_id', ${alias}.block_id, 'operation', ${alias}.operation, 'mode', ${alias}.mode, ` +
  `'status', ${alias}.status, 'contentHash', ${alias}.content_hash, 'contentChars', ${alias}.content_chars, ` +
  `'replacementChars', ${alias}.replacement_chars, 'oldContentChars', ${alias}.old_content_chars`;

const gathered = (table: string, relation: string, element: string) =>
  `(SELECT json_group_array(${element} ORDER BY x.ordinal) FROM ${table} x WHERE x.storage_id = i.observation_storage_id AND x.relation = '${relation}')`;

const FEED_VIEW_SQL = `
CREATE VIEW ${FEED_VIEW} AS
WITH items(${ITEM_COLUMNS}) AS (
  ${messageItems}
  UNION ALL ${toolCallItems}
  UNION ALL ${orphanResultItems}
  UNION ALL ${legacyToolItems}
)
SELECT i.thread_id, i.turn_id, i.item_id, i.item_kind, i.item_role, i.display_group_id, i.turn_index, i.event_index,
  printf('%012d.%012d', i.turn_index, i.event_index) AS sort_key,
  i.status, i.name, i.content, i.args_json, i.result, i.error, i.metadata_json, i.images_json, i.created_at,
  t.completed_at AS turn_completed_at, t.model AS turn_model, t.token_usage_json, t.tool_count,
  ${OBSERVATION_TEXT_COLUMNS.slice(0, 10)
    .map((c) => `o.${c} AS observation_${c}`)
    .join(', ')},
  ${[...OBSERVATION_TEXT_COLUMNS.slice(10), ...OBSERVATION_COUNT_COLUMNS, ...OBSERVATION_FLAG_COLUMNS].map((c) => `o.${c}`).join(', ')},
  ${gathered('raw_event_observation_paths', 'paths', 'x.path')} AS observation_paths_json,
  ${gathered('raw_event_observation_paths', 'queries', 'x.path')} AS observation_queries_json,
  ${gathered('raw_event_observation_files', 'files', `${fileElement('x')})`)} AS observation_files_json,
  ${gathered('raw_event_observation_files', 'edits', `${fileElement('x')})`)} AS observation_edits_json,
  ${gathered('raw_event_observation_files', 'completed_changes', `${fileElement('x')}, 'kind', x.operation, 'content_bytes', x.content_chars)`)} AS observation_completed_changes_json
FROM items i
JOIN turns t ON t.id = i.turn_id
LEFT JOIN raw_event_observations o ON o.storage_id = i.observation_storage_id;
`;

/** The whole script run on every open. */
export const SCHEMA_SQL = `PRAGMA user_version = ${HISTORY_USER_VERSION};
${TABLES}
DROP VIEW IF EXISTS ${FEED_VIEW};
${FEED_VIEW_SQL}`;

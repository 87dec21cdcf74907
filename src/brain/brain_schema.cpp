#include "brain/brain_schema.h"

namespace quorvex::brain {

namespace {

constexpr std::string_view kSchema = R"sql(PRAGMA user_version = 1;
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
CREATE INDEX IF NOT EXISTS idx_raw_events_thread_turn ON raw_events(thread_id, turn_id, event_index);
CREATE TABLE IF NOT EXISTS raw_event_observations (
  storage_id TEXT PRIMARY KEY REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  kind TEXT,
  source TEXT,
  summary TEXT,
  code TEXT,
  path TEXT,
  scope TEXT,
  query TEXT,
  purpose TEXT,
  mode TEXT,
  command TEXT,
  terminal_status TEXT,
  terminal_session_id TEXT,
  terminal_reason TEXT,
  terminal_intent TEXT,
  input_prompt TEXT,
  failure_path TEXT,
  failure_detail TEXT,
  resolution TEXT,
  planned_item_id TEXT,
  searched_files INTEGER,
  match_count INTEGER,
  file_count INTEGER,
  block_count INTEGER,
  exit_code INTEGER,
  applied INTEGER,
  unavailable INTEGER,
  synthetic_proof INTEGER,
  rejected INTEGER,
  user_rejected INTEGER,
  internal_only INTEGER,
  model_visible INTEGER,
  covered_by_workspace_tree INTEGER,
  absorbed_into_workspace_tree INTEGER,
  post_edit_state INTEGER,
  chat_research_needs_more_research INTEGER,
  terminal_repair_attempt INTEGER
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
DROP VIEW IF EXISTS conversation_feed_ui_v1;
CREATE VIEW IF NOT EXISTS conversation_feed_ui_v1 AS
WITH tool_result_rows AS (
  SELECT raw_events.*,
    ROW_NUMBER() OVER (PARTITION BY turn_id, tool_call_id ORDER BY event_index DESC) AS result_rank
  FROM raw_events WHERE type = 'tool_result'
),
tool_rows AS (
  SELECT call.thread_id, call.turn_id, call.storage_id,
    COALESCE(NULLIF(call.tool_call_id, ''), call.id) AS item_id,
    'tool' AS item_kind, 'assistant' AS item_role, call.event_index,
    COALESCE(res.status, call.status, 'running') AS status,
    call.name AS name, call.args_json AS args_json, res.result AS result, res.error AS error,
    res.storage_id AS result_storage_id,
    COALESCE(res.metadata_json, call.metadata_json) AS metadata_json,
    NULL AS content, NULL AS images_json, call.created_at
  FROM raw_events AS call
  LEFT JOIN tool_result_rows AS res
    ON res.result_rank = 1 AND res.turn_id = call.turn_id
   AND res.tool_call_id = COALESCE(NULLIF(call.tool_call_id, ''), call.id)
  WHERE call.type = 'tool_call'
),
orphan_tool_result_rows AS (
  SELECT res.thread_id, res.turn_id, res.storage_id,
    COALESCE(NULLIF(res.tool_call_id, ''), res.id) AS item_id,
    'tool' AS item_kind, 'assistant' AS item_role, res.event_index,
    COALESCE(res.status, CASE WHEN res.error IS NOT NULL AND res.error <> '' THEN 'error' ELSE 'done' END) AS status,
    res.name AS name, NULL AS args_json, res.result AS result, res.error AS error,
    res.storage_id AS result_storage_id, res.metadata_json AS metadata_json,
    NULL AS content, NULL AS images_json, res.created_at
  FROM tool_result_rows AS res
  WHERE res.result_rank = 1 AND NOT EXISTS (
    SELECT 1 FROM raw_events AS call
    WHERE call.type = 'tool_call' AND call.turn_id = res.turn_id
      AND COALESCE(NULLIF(call.tool_call_id, ''), call.id) = res.tool_call_id)
),
legacy_runtime_tool_rows AS (
  SELECT event.thread_id, event.turn_id, event.storage_id, event.id AS item_id,
    'tool' AS item_kind, 'assistant' AS item_role, event.event_index,
    COALESCE(event.status, CASE WHEN event.error IS NOT NULL AND event.error <> '' THEN 'error' ELSE 'done' END)
      AS status,
    event.name AS name, event.args_json AS args_json, event.result AS result, event.error AS error,
    event.storage_id AS result_storage_id, event.metadata_json AS metadata_json,
    NULL AS content, NULL AS images_json, event.created_at
  FROM raw_events AS event
  WHERE event.type = 'message' AND (event.role IS NULL OR event.role = '')
    AND event.name IS NOT NULL AND event.name <> ''
),
message_rows AS (
  SELECT event.thread_id, event.turn_id, event.storage_id, event.id AS item_id,
    CASE
      WHEN event.type = 'system' THEN 'system'
      WHEN event.role = 'user' THEN 'user_message'
      WHEN json_extract(COALESCE(event.metadata_json, '{}'), '$.reasoning') = 1
        OR json_extract(COALESCE(event.metadata_json, '{}'), '$.liveKind') = 'reasoning' THEN 'reasoning'
      ELSE 'assistant_text'
    END AS item_kind,
    CASE WHEN event.type = 'system' THEN 'system' ELSE event.role END AS item_role,
    event.event_index, NULL AS status, NULL AS name, NULL AS args_json, NULL AS result, NULL AS error,
    NULL AS result_storage_id, event.metadata_json AS metadata_json,
    event.content AS content, event.images_json AS images_json, event.created_at
  FROM raw_events AS event
  WHERE (event.type = 'system' OR (event.type = 'message' AND event.role IN ('user', 'assistant')))
    AND NOT (event.type = 'message' AND event.role = 'assistant'
      AND COALESCE(json_extract(COALESCE(event.metadata_json, '{}'), '$.ephemeralForModel'), 0) = 1)
),
feed_rows AS (
  SELECT * FROM message_rows
  UNION ALL SELECT * FROM tool_rows
  UNION ALL SELECT * FROM orphan_tool_result_rows
  UNION ALL SELECT * FROM legacy_runtime_tool_rows
)
SELECT
  feed_rows.thread_id, feed_rows.turn_id, feed_rows.item_id, feed_rows.item_kind, feed_rows.item_role,
  CASE WHEN feed_rows.item_role = 'assistant' THEN feed_rows.turn_id || ':assistant' ELSE feed_rows.item_id END
    AS display_group_id,
  turns.turn_index, feed_rows.event_index,
  printf('%012d.%012d', turns.turn_index, feed_rows.event_index) AS sort_key,
  feed_rows.status, feed_rows.name, feed_rows.content, feed_rows.args_json, feed_rows.result, feed_rows.error,
  feed_rows.metadata_json, feed_rows.images_json, feed_rows.created_at,
  turns.completed_at AS turn_completed_at, turns.model AS turn_model, turns.token_usage_json, turns.tool_count,
  obs.kind AS observation_kind,
  obs.source AS observation_source,
  obs.summary AS observation_summary,
  obs.code AS observation_code,
  obs.path AS observation_path,
  obs.scope AS observation_scope,
  obs.query AS observation_query,
  obs.purpose AS observation_purpose,
  obs.mode AS observation_mode,
  obs.command AS observation_command,
  obs.terminal_status,
  obs.terminal_session_id,
  obs.terminal_reason,
  obs.terminal_intent,
  obs.input_prompt,
  obs.failure_path,
  obs.failure_detail,
  obs.resolution,
  obs.planned_item_id,
  obs.searched_files,
  obs.match_count,
  obs.file_count,
  obs.block_count,
  obs.exit_code,
  obs.applied,
  obs.unavailable,
  obs.synthetic_proof,
  obs.rejected,
  obs.user_rejected,
  obs.internal_only,
  obs.model_visible,
  obs.covered_by_workspace_tree,
  obs.absorbed_into_workspace_tree,
  obs.post_edit_state,
  obs.chat_research_needs_more_research,
  obs.terminal_repair_attempt,
  COALESCE((SELECT json_group_array(p.path)
    FROM (SELECT path FROM raw_event_observation_paths
          WHERE storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id) AND relation = 'paths'
          ORDER BY ordinal) AS p), '[]') AS observation_paths_json,
  COALESCE((SELECT json_group_array(p.path)
    FROM (SELECT path FROM raw_event_observation_paths
          WHERE storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id) AND relation = 'queries'
          ORDER BY ordinal) AS p), '[]') AS observation_queries_json,
  COALESCE((SELECT json_group_array(json_object('path', f.path, 'editable_block_id', f.block_id, 'operation', f.operation, 'mode', f.mode, 'status', f.status, 'contentHash', f.content_hash, 'contentChars', f.content_chars, 'replacementChars', f.replacement_chars, 'oldContentChars', f.old_content_chars))
    FROM (SELECT * FROM raw_event_observation_files
          WHERE storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id) AND relation = 'files'
          ORDER BY ordinal) AS f), '[]') AS observation_files_json,
  COALESCE((SELECT json_group_array(json_object('path', f.path, 'editable_block_id', f.block_id, 'operation', f.operation, 'mode', f.mode, 'status', f.status, 'contentHash', f.content_hash, 'contentChars', f.content_chars, 'replacementChars', f.replacement_chars, 'oldContentChars', f.old_content_chars))
    FROM (SELECT * FROM raw_event_observation_files
          WHERE storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id) AND relation = 'edits'
          ORDER BY ordinal) AS f), '[]') AS observation_edits_json,
  COALESCE((SELECT json_group_array(json_object('path', f.path, 'editable_block_id', f.block_id, 'kind', f.operation, 'operation', f.operation, 'mode', f.mode, 'status', f.status, 'contentHash', f.content_hash, 'contentChars', f.content_chars, 'content_bytes', f.content_chars, 'replacementChars', f.replacement_chars, 'oldContentChars', f.old_content_chars))
    FROM (SELECT * FROM raw_event_observation_files
          WHERE storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id) AND relation = 'completed_changes'
          ORDER BY ordinal) AS f), '[]') AS observation_completed_changes_json
FROM feed_rows
JOIN turns ON turns.id = feed_rows.turn_id
LEFT JOIN raw_event_observations AS obs ON obs.storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id);
)sql";

}  // namespace

std::string_view brain_schema_script() { return kSchema; }

}  // namespace quorvex::brain

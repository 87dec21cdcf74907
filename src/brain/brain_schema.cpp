#include "brain/brain_schema.h"

#include <string>

#include "brain/feed_rows_sql.h"

namespace quorvex::brain {

namespace {

constexpr std::string_view kTables = R"sql(PRAGMA user_version = 1;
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
  trace_json TEXT NOT NULL DEFAULT '{}',
  request_parts_json TEXT,
  body_pruned_at TEXT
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
  created_folders_json TEXT,
  PRIMARY KEY (mutation_id, path)
);
CREATE INDEX IF NOT EXISTS idx_workspace_mutation_files_path ON workspace_mutation_files(path);
)sql";

// What the store keeps of an edit call's flight and failures (observation_edit_rows.h), of a read's
// inspections (observation_read_tool_rows.h) and of a browser step (observation_browser_rows.h). Made by the
// script, before the view that reads them, and among the additions, so that a store made before them
// gains them at its next open.
constexpr std::string_view kOutcomeTables = R"sql(
CREATE TABLE IF NOT EXISTS raw_event_observation_flights (
  storage_id TEXT PRIMARY KEY REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  flight_id TEXT,
  status TEXT,
  target_count INTEGER,
  change_count INTEGER,
  completed_count INTEGER,
  file_count INTEGER,
  streamed_bytes INTEGER,
  create_count INTEGER,
  edit_count INTEGER,
  verb TEXT,
  partial_completed INTEGER,
  partial_target_count INTEGER
);
CREATE TABLE IF NOT EXISTS raw_event_observation_failures (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL,
  path TEXT NOT NULL,
  code TEXT NOT NULL,
  message TEXT NOT NULL,
  PRIMARY KEY (storage_id, ordinal)
);
CREATE TABLE IF NOT EXISTS raw_event_observation_inspections (
  storage_id TEXT NOT NULL REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL,
  path TEXT,
  status TEXT,
  reason TEXT,
  PRIMARY KEY (storage_id, ordinal)
);
CREATE TABLE IF NOT EXISTS raw_event_observation_reads (
  storage_id TEXT PRIMARY KEY REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  no_progress INTEGER,
  miss_count INTEGER
);
CREATE TABLE IF NOT EXISTS raw_event_observation_browser_steps (
  storage_id TEXT PRIMARY KEY REFERENCES raw_events(storage_id) ON DELETE CASCADE,
  action TEXT,
  url TEXT,
  title TEXT,
  screenshot_path TEXT,
  screenshot_workspace_path TEXT,
  screenshot_expires_at_ms INTEGER
);
)sql";

// Run after the column top-ups at every open: each statement changes nothing when its object exists.
constexpr std::string_view kAdditions = R"sql(
CREATE INDEX IF NOT EXISTS idx_raw_events_thread_turn ON raw_events(thread_id, turn_id, event_index);
CREATE TABLE IF NOT EXISTS model_call_trace_parts (
  id TEXT PRIMARY KEY,
  level INTEGER NOT NULL DEFAULT 0,
  body TEXT NOT NULL
);
CREATE TRIGGER IF NOT EXISTS model_call_trace_bytes_inserted AFTER INSERT ON model_call_traces BEGIN
  UPDATE meta SET value_json = CAST(value_json AS INTEGER) + length(CAST(NEW.trace_json AS BLOB))
    + COALESCE(length(CAST(NEW.request_parts_json AS BLOB)), 0)
  WHERE key = 'modelCallTraceBytes';
END;
CREATE TRIGGER IF NOT EXISTS model_call_trace_bytes_deleted AFTER DELETE ON model_call_traces BEGIN
  UPDATE meta SET value_json = CAST(value_json AS INTEGER) - length(CAST(OLD.trace_json AS BLOB))
    - COALESCE(length(CAST(OLD.request_parts_json AS BLOB)), 0)
  WHERE key = 'modelCallTraceBytes';
END;
CREATE TRIGGER IF NOT EXISTS model_call_trace_bytes_updated
AFTER UPDATE OF trace_json, request_parts_json ON model_call_traces BEGIN
  UPDATE meta SET value_json = CAST(value_json AS INTEGER)
    - length(CAST(OLD.trace_json AS BLOB)) - COALESCE(length(CAST(OLD.request_parts_json AS BLOB)), 0)
    + length(CAST(NEW.trace_json AS BLOB)) + COALESCE(length(CAST(NEW.request_parts_json AS BLOB)), 0)
  WHERE key = 'modelCallTraceBytes';
END;
CREATE TRIGGER IF NOT EXISTS model_call_trace_part_bytes_inserted AFTER INSERT ON model_call_trace_parts BEGIN
  UPDATE meta SET value_json = CAST(value_json AS INTEGER) + length(CAST(NEW.body AS BLOB))
  WHERE key = 'modelCallTraceBytes';
END;
CREATE TRIGGER IF NOT EXISTS model_call_trace_part_bytes_deleted AFTER DELETE ON model_call_trace_parts BEGIN
  UPDATE meta SET value_json = CAST(value_json AS INTEGER) - length(CAST(OLD.body AS BLOB))
  WHERE key = 'modelCallTraceBytes';
END;
)sql";

}  // namespace

std::string_view brain_schema_script() {
  static const std::string script = std::string(kTables) + std::string(kOutcomeTables) +
                                    "DROP VIEW IF EXISTS conversation_feed_ui_v1;\n"
                                    "CREATE VIEW IF NOT EXISTS conversation_feed_ui_v1 AS\n" +
                                    feed_rows_sql(FeedRowsScope::EveryThread) + ";\n";
  return script;
}

std::string_view brain_schema_additions_script() {
  static const std::string script = std::string(kOutcomeTables) + std::string(kAdditions);
  return script;
}

}  // namespace quorvex::brain

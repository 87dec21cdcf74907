#include "brain/feed_rows_sql.h"

#include <string_view>

#include "brain/observation_browser_rows.h"
#include "brain/observation_edit_rows.h"
#include "brain/observation_read_tool_rows.h"

namespace quorvex::brain {
namespace {

// The feed's select. Markers, expanded by the scope:
//   @thread_turns@     a first common table listing the thread's turns (one thread only)
//   @turn_in_thread@   narrows the ranked tool results to those turns (one thread only)
//   @thread:X@         "X.thread_id = ?1 AND " (one thread only)
//   @flight@, @failures@  an edit call's kept flight and failures (observation_edit_rows.h), in both scopes
//   @inspections@, @read_outcome@  a read's kept inspections and scalars (observation_read_tool_rows.h), the same
//   @browser_step@     a browser step's kept action, page and capture (observation_browser_rows.h), the same
constexpr std::string_view kFeedRowsTemplate = R"sql(WITH @thread_turns@tool_result_rows AS (
  SELECT raw_events.*,
    ROW_NUMBER() OVER (PARTITION BY turn_id, tool_call_id ORDER BY event_index DESC) AS result_rank
  FROM raw_events WHERE type = 'tool_result'@turn_in_thread@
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
  WHERE @thread:call@call.type = 'tool_call'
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
  WHERE @thread:res@res.result_rank = 1 AND NOT EXISTS (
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
  WHERE @thread:event@event.type = 'message' AND (event.role IS NULL OR event.role = '')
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
  WHERE @thread:event@(event.type = 'system' OR (event.type = 'message' AND event.role IN ('user', 'assistant')))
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
          ORDER BY ordinal) AS f), '[]') AS observation_completed_changes_json,
  @flight@ AS observation_flight_json,
  @failures@ AS observation_apply_failures_json,
  @inspections@ AS observation_inspections_json,
  @read_outcome@ AS observation_read_outcome_json,
  @browser_step@ AS observation_browser_step_json
FROM feed_rows
JOIN turns ON turns.id = feed_rows.turn_id
LEFT JOIN raw_event_observations AS obs ON obs.storage_id = COALESCE(feed_rows.result_storage_id, feed_rows.storage_id))sql";

// The raw event whose observation a feed row shows: its result's, else its own.
constexpr std::string_view kObservationStorageId = "COALESCE(feed_rows.result_storage_id, feed_rows.storage_id)";

constexpr std::string_view kThreadTurns =
    "thread_turns AS (\n  SELECT DISTINCT turn_id FROM raw_events WHERE thread_id = ?1\n),\n";
constexpr std::string_view kTurnInThread = " AND turn_id IN (SELECT turn_id FROM thread_turns)";
constexpr std::string_view kThreadOrder = "\nORDER BY turns.turn_index ASC, feed_rows.event_index ASC";

}  // namespace

std::string feed_rows_sql(FeedRowsScope scope) {
  const bool one_thread = scope == FeedRowsScope::OneThread;
  std::string sql;
  sql.reserve(kFeedRowsTemplate.size() + 512);
  std::string_view rest = kFeedRowsTemplate;
  while (!rest.empty()) {
    const auto start = rest.find('@');
    const auto end = start == std::string_view::npos ? start : rest.find('@', start + 1);
    if (end == std::string_view::npos) {
      sql += rest;
      break;
    }
    sql += rest.substr(0, start);
    const std::string_view marker = rest.substr(start + 1, end - start - 1);
    rest.remove_prefix(end + 1);
    if (marker == "flight") {
      sql += flight_json_sql(kObservationStorageId);
      continue;
    }
    if (marker == "failures") {
      sql += apply_failures_json_sql(kObservationStorageId);
      continue;
    }
    if (marker == "inspections") {
      sql += inspections_json_sql(kObservationStorageId);
      continue;
    }
    if (marker == "read_outcome") {
      sql += read_outcome_json_sql(kObservationStorageId);
      continue;
    }
    if (marker == "browser_step") {
      sql += browser_step_json_sql(kObservationStorageId);
      continue;
    }
    if (!one_thread) continue;
    if (marker == "thread_turns") {
      sql += kThreadTurns;
    } else if (marker == "turn_in_thread") {
      sql += kTurnInThread;
    } else if (marker.starts_with("thread:")) {
      sql += marker.substr(7);
      sql += ".thread_id = ?1 AND ";
    }
  }
  if (one_thread) sql += kThreadOrder;
  return sql;
}

std::string_view thread_feed_rows_query() {
  static const std::string query = feed_rows_sql(FeedRowsScope::OneThread);
  return query;
}

}  // namespace quorvex::brain

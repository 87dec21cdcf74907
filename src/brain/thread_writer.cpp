#include "brain/thread_writer.h"

#include <vector>

#include "brain/model_call_traces.h"
#include "brain/raw_events.h"
#include "brain/turn_row_values.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

constexpr std::string_view kInsertTurn =
    "INSERT OR REPLACE INTO turns (id, thread_id, turn_index, user_message_json, started_at, completed_at, "
    "token_usage_json, tool_count, model, metadata_json, remote_tunnel_run_id, cloud_run_id) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view kInsertThread =
    "INSERT OR REPLACE INTO threads (id, title, summary, tags_json, status, model, active_plan_json, "
    "ledger_json, "
    "metadata_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::optional<std::string> text_member(const Json& object, const char* key) {
  const Json* value = find_member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The JSON text of a member when the key is present (null gives "null"), else `fallback`.
Result<std::string> json_text_or(const Json& object, const char* key, std::string fallback) {
  const Json* value = find_member(object, key);
  if (value == nullptr) return fallback;
  return to_json_text(*value);
}

Status bind_texts_from(sqlite::Statement& statement, const std::vector<std::optional<std::string>>& texts,
                int first) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto st = statement.bind(first + static_cast<int>(i), texts[i]);
    if (!st.ok()) return st;
  }
  return {};
}

constexpr std::string_view kUpdateTurn =
    "UPDATE turns SET thread_id = ?2, turn_index = ?3, user_message_json = ?4, started_at = ?5, completed_at = ?6, "
    "token_usage_json = ?7, tool_count = ?8, model = ?9, metadata_json = ?10, remote_tunnel_run_id = ?11, "
    "cloud_run_id = ?12 WHERE id = ?1";

// The turn's row from its fields, its tool count given: the row replaced (its events and traces go with
// the old one), or updated in place (they stay).
Status write_turn_row_values(sqlite::Connection& connection, std::string_view sql, std::string_view thread_id,
                             const std::string& turn_id, std::int64_t turn_index, const Json& turn,
                             std::int64_t tool_count) {
  auto user_message = optional_json_text(find_member(turn, "userMessage"));
  if (!user_message.ok()) return Err(user_message);
  auto token_usage = json_text_or(turn, "tokenUsage", "{}");
  if (!token_usage.ok()) return Err(token_usage);
  auto metadata = to_json_text(turn_metadata_without_traces(turn));
  if (!metadata.ok()) return Err(metadata);

  auto statement = connection.prepare_kept(sql);
  if (!statement.ok()) return Err(statement);
  auto& row = *statement;
  Status st = row.bind(1, turn_id);
  if (st.ok()) st = row.bind(2, thread_id);
  if (st.ok()) st = row.bind(3, turn_index);
  if (st.ok())
    st = bind_texts_from(
        row, {*user_message, text_member(turn, "startedAt"), text_member(turn, "completedAt"), *token_usage},
        4);
  if (st.ok()) st = row.bind(8, tool_count);
  if (st.ok())
    st = bind_texts_from(row,
                  {text_member(turn, "model"), *metadata, text_member(turn, "remoteTunnelRunId"),
                   text_member(turn, "cloudRunId")},
                  9);
  if (!st.ok()) return st;
  return row.run();
}

Status write_turn_row(sqlite::Connection& connection, std::string_view thread_id, const std::string& turn_id,
                      std::int64_t turn_index, const Json& turn) {
  const auto tool_count = static_cast<std::int64_t>(count_tool_call_events(find_member(turn, "rawEvents")));
  return write_turn_row_values(connection, kInsertTurn, thread_id, turn_id, turn_index, turn, tool_count);
}

}  // namespace

namespace {

constexpr std::string_view kTraceColumns =
    "storage_id, turn_id, trace_index, iteration, model, prompt_tokens, completion_tokens, total_tokens, "
    "cached_tokens, message_count, assistant_chars, had_tool_calls, available_tools_json, tool_calls_json, "
    "trace_json, request_parts_json, body_pruned_at";
constexpr int kTraceColumnCount = 17;

KeptTraceRow::Value column_value(const sqlite::Statement& row, int column) {
  KeptTraceRow::Value value;
  value.type = row.column_type(column);
  switch (value.type) {
    case sqlite::ColumnType::kInteger:
      value.integer = row.column_int64(column);
      break;
    case sqlite::ColumnType::kFloat:
      value.real = row.column_double(column);
      break;
    case sqlite::ColumnType::kText:
      value.text = row.column_text(column);
      break;
    case sqlite::ColumnType::kBlob:
      value.blob = row.column_blob(column);
      break;
    case sqlite::ColumnType::kNull:
      break;
  }
  return value;
}

Status bind_value(sqlite::Statement& statement, int index, const KeptTraceRow::Value& value) {
  switch (value.type) {
    case sqlite::ColumnType::kInteger:
      return statement.bind(index, value.integer);
    case sqlite::ColumnType::kFloat:
      return statement.bind(index, value.real);
    case sqlite::ColumnType::kText:
      return statement.bind(index, value.text);
    case sqlite::ColumnType::kBlob:
      return statement.bind_blob(index, value.blob);
    case sqlite::ColumnType::kNull:
      break;
  }
  return statement.bind(index, nullptr);
}

Status restore_trace_rows(sqlite::Connection& connection, const std::string& turn_id,
                          const KeptTraceRows& rows) {
  auto st = replace_turn_model_call_traces(connection, turn_id, nullptr);
  if (!st.ok() || rows.empty()) return st;
  auto insert = connection.prepare_kept("INSERT INTO model_call_traces (" + std::string(kTraceColumns) +
                                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) return Err(insert);
  for (const auto& row : rows) {
    insert->reset();
    for (int i = 0; i < kTraceColumnCount; ++i) {
      st = bind_value(*insert, i + 1, row.columns[static_cast<std::size_t>(i)]);
      if (!st.ok()) return st;
    }
    st = insert->run();
    if (!st.ok()) return st;
  }
  return {};
}

}  // namespace

Result<std::optional<KeptTraceRows>> kept_model_call_traces(sqlite::Connection& connection, const Json& turn) {
  if (!turn.is_object() || turn.contains("modelCallTraces")) return std::optional<KeptTraceRows>{};
  auto id = text_member(turn, "id");
  if (!id) return std::optional<KeptTraceRows>{};
  auto select = connection.prepare_kept("SELECT " + std::string(kTraceColumns) +
                                   " FROM model_call_traces WHERE turn_id = ? ORDER BY trace_index ASC");
  if (!select.ok()) return Err(select);
  auto st = select->bind(1, *id);
  if (!st.ok()) return Err(st);
  KeptTraceRows rows;
  for (;;) {
    auto step = select->step();
    if (!step.ok()) return Err(step);
    if (!*step) break;
    KeptTraceRow row;
    for (int i = 0; i < kTraceColumnCount; ++i) row.columns.push_back(column_value(*select, i));
    rows.push_back(std::move(row));
  }
  return std::optional<KeptTraceRows>(std::move(rows));
}

Status update_turn_row(sqlite::Connection& connection, std::string_view thread_id, const std::string& turn_id,
                       std::int64_t turn_index, const Json& turn, std::int64_t tool_count) {
  return write_turn_row_values(connection, kUpdateTurn, thread_id, turn_id, turn_index, turn, tool_count);
}

Status write_turn(sqlite::Connection& connection, std::string_view thread_id, const std::string& turn_id,
                  std::int64_t turn_index, const Json& turn, const std::optional<KeptTraceRows>& kept,
                  const SentMessageTexts* sent) {
  auto st = write_turn_row(connection, thread_id, turn_id, turn_index, turn);
  if (!st.ok()) return st;
  st = delete_turn_raw_events(connection, turn_id);
  if (!st.ok()) return st;
  const Json* events = find_member(turn, "rawEvents");
  if (events != nullptr && !events->is_array()) events = nullptr;
  st = insert_turn_raw_events(connection, thread_id, turn_id, events);
  if (!st.ok()) return st;
  if (kept) return restore_trace_rows(connection, turn_id, *kept);
  const Json* own = find_member(turn, "modelCallTraces");
  return replace_turn_model_call_traces(connection, turn_id,
                                        own != nullptr && own->is_array() ? own : nullptr, sent);
}

namespace {

Result<std::vector<std::optional<KeptTraceRows>>> kept_traces_of_turns(sqlite::Connection& connection,
                                                                       const Json* turns) {
  std::vector<std::optional<KeptTraceRows>> kept;
  if (turns == nullptr) return kept;
  kept.reserve(turns->size());
  for (const auto& turn : *turns) {
    auto rows = kept_model_call_traces(connection, turn);
    if (!rows.ok()) return Err(rows);
    kept.push_back(std::move(rows).value());
  }
  return kept;
}

const Json* turn_list(const Json* turns) { return turns != nullptr && turns->is_array() ? turns : nullptr; }

Status rewrite_turns(sqlite::Connection& connection, std::string_view thread_id, const Json* turns,
                     const std::vector<std::optional<KeptTraceRows>>& kept) {
  auto remove = connection.prepare_kept("DELETE FROM turns WHERE thread_id = ?");
  if (!remove.ok()) return Err(remove);
  auto st = remove->bind(1, thread_id);
  if (st.ok()) st = remove->run();
  if (!st.ok() || turns == nullptr) return st;

  for (std::size_t position = 0; position < turns->size(); ++position) {
    const Json& turn = (*turns)[position];
    auto id = text_member(turn, "id");
    if (!id) return Err("turn.id is required");
    st = write_turn(connection, thread_id, *id, static_cast<std::int64_t>(position), turn, kept[position]);
    if (!st.ok()) return st;
  }
  return {};
}

}  // namespace

Status write_thread_row(sqlite::Connection& connection, const Json& thread) {
  auto id = text_member(thread, "id");
  // A blank id would make a thread no one can name; refuse it like a missing one.
  if (!id || trim_white_space(*id).empty()) return Err("thread.id is required");

  auto tags = json_text_or(thread, "tags", "[]");
  if (!tags.ok()) return Err(tags);
  auto active_plan = optional_json_text(find_member(thread, "activePlan"));
  if (!active_plan.ok()) return Err(active_plan);
  auto ledger = json_text_or(thread, "ledger", "[]");
  if (!ledger.ok()) return Err(ledger);
  auto metadata = optional_json_text(find_member(thread, "metadata"));
  if (!metadata.ok()) return Err(metadata);
  auto created_at = text_member(thread, "createdAt");
  auto updated_at = text_member(thread, "updatedAt");
  if (!updated_at) updated_at = created_at;

  // Replacing the thread row deletes its turns, and their traces, by the cascade.
  const Json* turns = turn_list(find_member(thread, "turns"));
  auto kept = kept_traces_of_turns(connection, turns);
  if (!kept.ok()) return Err(kept);

  auto statement = connection.prepare(kInsertThread);
  if (!statement.ok()) return Err(statement);
  auto st = bind_texts_from(
      *statement,
      {*id, text_member(thread, "title").value_or("New Chat"), text_member(thread, "summary").value_or(""),
       *tags, text_member(thread, "status").value_or("active"), text_member(thread, "model"), *active_plan,
       *ledger, *metadata, created_at, updated_at},
      1);
  if (st.ok()) st = statement->run();
  if (!st.ok()) return st;
  return rewrite_turns(connection, *id, turns, *kept);
}

Status replace_thread_turns(sqlite::Connection& connection, std::string_view thread_id, const Json* turns) {
  if (trim_white_space(thread_id).empty()) return Err("threadId is required for replace_thread_turns");
  turns = turn_list(turns);
  // The delete takes every stored trace of the thread with it.
  auto kept = kept_traces_of_turns(connection, turns);
  if (!kept.ok()) return Err(kept);
  return rewrite_turns(connection, thread_id, turns, *kept);
}

}  // namespace quorvex::brain

#pragma once
// Writing a whole thread object over the stored one: its `threads` row, then its
// turns in place of the stored turns. These run on the caller's connection inside
// the caller's transaction and neither commit nor roll back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/request_trace_keys.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Replaces the thread row (columns the object lacks take their defaults), then the turns.
// The `id` must be a string that is not blank; it is used unchanged.
Status write_thread_row(sqlite::Connection& connection, const Json& thread);

// Deletes every stored turn of the thread and writes the given ones, each with its
// position as turn index. Turns that carry no `modelCallTraces` keep the traces stored
// for their id. Without a list the thread is left with no turns.
Status replace_thread_turns(sqlite::Connection& connection, std::string_view thread_id, const Json* turns);

// One stored `model_call_traces` row, column by column as SQLite holds it.
struct KeptTraceRow {
  struct Value {
    sqlite::ColumnType type = sqlite::ColumnType::kNull;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<std::uint8_t> blob;
  };
  std::vector<Value> columns;
};
using KeptTraceRows = std::vector<KeptTraceRow>;

// The trace rows kept for a turn that carries no `modelCallTraces` key: those stored for its
// id, to be put back unchanged. Nothing when the turn carries the key (it is written from
// there) or has no string id. Read them before the turn's row is deleted or replaced, since
// that takes the traces with it.
Result<std::optional<KeptTraceRows>> kept_model_call_traces(sqlite::Connection& connection, const Json& turn);

// Updates the stored row of one turn from its fields (its events, traces and position untouched), with
// `tool_count` as its count of tool calls.
Status update_turn_row(sqlite::Connection& connection, std::string_view thread_id, const std::string& turn_id,
                       std::int64_t turn_index, const Json& turn, std::int64_t tool_count);

// Writes one turn: its row (INSERT OR REPLACE), then its raw events in place of the stored
// ones, then its traces: the `kept` rows when given, else its own `modelCallTraces` list, whose
// requests may name their messages' texts in `sent` (replace_turn_model_call_traces).
Status write_turn(sqlite::Connection& connection, std::string_view thread_id, const std::string& turn_id,
                  std::int64_t turn_index, const Json& turn, const std::optional<KeptTraceRows>& kept,
                  const SentMessageTexts* sent = nullptr);

}  // namespace quorvex::brain

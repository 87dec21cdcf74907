#include "brain/trace_store_bound.h"

#include <optional>
#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/brain_schema.h"
#include "brain/store_helpers.h"
#include "brain/trace_request_parts.h"
#include "brain/trace_tool_calls.h"
#include "sqlite/row_binder.h"

namespace quorvex::brain {
namespace {

// What a pruned trace keeps of its object.
constexpr std::string_view kPrunedTraceObject = "{}";

Result<std::int64_t> counted_trace_bytes(sqlite::Connection& connection) {
  auto rows = connection.query_int(
      "SELECT COALESCE(SUM(length(CAST(trace_json AS BLOB)) + "
      "COALESCE(length(CAST(request_parts_json AS BLOB)), 0)), 0) FROM model_call_traces");
  if (!rows.ok()) return Err(rows);
  auto parts = connection.query_int(
      "SELECT COALESCE(SUM(length(CAST(body AS BLOB))), 0) FROM model_call_trace_parts");
  if (!parts.ok()) return Err(parts);
  return *rows + *parts;
}

// A trace that still has its body: its key, its own bytes and its parts.
struct WholeTrace {
  std::string storage_id;
  std::int64_t bytes = 0;
  std::optional<std::string> parts;
  bool calls_in_object = false;  // its calls' column reads them from its object (trace_tool_calls.h)
};

// The traces that still have their bodies, oldest first: by their turn's start, then the turn's
// row and the place in the turn.
Result<std::vector<WholeTrace>> whole_traces(sqlite::Connection& connection) {
  auto select = connection.prepare(
      "SELECT trace.storage_id, length(CAST(trace.trace_json AS BLOB)) + "
      "COALESCE(length(CAST(trace.request_parts_json AS BLOB)), 0), trace.request_parts_json, "
      "trace.tool_calls_json = ? "
      "FROM model_call_traces AS trace LEFT JOIN turns ON turns.id = trace.turn_id "
      "WHERE trace.body_pruned_at IS NULL ORDER BY turns.started_at, turns.rowid, trace.trace_index");
  if (!select.ok()) return Err(select);
  if (Status bound = select->bind(1, kToolCallsInTraceText); !bound.ok()) return Err(bound);
  std::vector<WholeTrace> traces;
  auto st = for_each_row(*select, [&traces](const sqlite::Statement& row) -> Status {
    traces.push_back(WholeTrace{row.column_text(0), row.column_int64(1), row.column_optional_text(2),
                                row.column_int64(3) != 0});
    return {};
  });
  if (!st.ok()) return Err(st);
  return traces;
}

// The text of the calls a trace's object holds, for a column that read them from there: a pruned
// object holds none, so its column keeps them. A part that cannot be read gives the calls of the
// object's own text.
Result<std::string> calls_text_of(sqlite::Statement& select, TracePartReader& parts, const std::string& storage_id) {
  if (Status bound = select.bind(1, storage_id); !bound.ok()) return Err(bound);
  auto row = select.step();
  if (!row.ok()) return Err(row);
  Json trace = Json::object();
  if (*row) {
    trace = parse_json_string(select.column_text(0)).value_or(Json::object());
    const std::optional<std::string> parts_text = select.column_optional_text(1);
    select.reset();
    // Of its parts only the message holding its response's calls is read, not its requests.
    const std::optional<Json> listing = parts_text ? parse_json_string(*parts_text) : std::nullopt;
    const Json* named = listing ? json_member(*listing, kResponseCallsPart) : nullptr;
    if (named != nullptr && trace.is_object()) {
      Json joined = trace;
      auto only = to_json_text(Json{{std::string(kResponseCallsPart), *named}});
      if (only.ok() && parts.join(*only, joined).ok()) trace = std::move(joined);
    }
  }
  select.reset();
  return to_json_text(lifted_tool_calls_value(trace));
}

Status prune_bodies(sqlite::Connection& connection, const std::vector<WholeTrace>& traces, std::size_t count) {
  auto update = connection.prepare(
      "UPDATE model_call_traces SET trace_json = ?, request_parts_json = NULL, body_pruned_at = ?, "
      "tool_calls_json = COALESCE(?, tool_calls_json) WHERE storage_id = ?");
  if (!update.ok()) return Err(update);
  auto object = connection.prepare("SELECT trace_json, request_parts_json FROM model_call_traces WHERE storage_id = ?");
  if (!object.ok()) return Err(object);
  TracePartReader parts(connection);
  const std::string now = brain_time_now();
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<std::string> calls;
    if (traces[i].calls_in_object) {
      auto text = calls_text_of(*object, parts, traces[i].storage_id);
      if (!text.ok()) return Err(text);
      calls = std::move(text).value();
    }
    sqlite::RowBinder row(*update);
    if (Status st = row.add(kPrunedTraceObject).add(now).add(calls).add(traces[i].storage_id).run(); !st.ok())
      return st;
  }
  return {};
}

}  // namespace

Result<std::int64_t> model_call_trace_bytes(sqlite::Connection& connection) {
  auto stored = load_meta_value(connection, kTraceBytesKey);
  if (!stored.ok()) return Err(stored);
  if (stored->has_value() && (*stored)->is_number_integer()) return (*stored)->get<std::int64_t>();
  auto counted = counted_trace_bytes(connection);
  if (!counted.ok()) return Err(counted);
  if (Status st = save_meta_value(connection, kTraceBytesKey, *counted); !st.ok()) return Err(st);
  return *counted;
}

Result<bool> record_trace_bytes_before_write(sqlite::Connection& connection) {
  // A row the triggers already change, whatever it holds, is left to them.
  auto held = connection.prepare_kept("SELECT 1 FROM meta WHERE key = ?");
  if (!held.ok()) return Err(held);
  if (Status bound = held->bind(1, kTraceBytesKey); !bound.ok()) return Err(bound);
  auto row = held->step();
  if (!row.ok()) return Err(row);
  held->reset();
  if (*row) return false;
  auto counted = model_call_trace_bytes(connection);
  if (!counted.ok()) return Err(counted);
  return true;
}

Status settle_recorded_trace_bytes(sqlite::Connection& connection) {
  auto bytes = model_call_trace_bytes(connection);
  if (!bytes.ok()) return Err(bytes);
  return save_meta_value(connection, kTraceBytesKey, *bytes);
}

Status keep_model_call_traces_within(sqlite::Connection& connection, std::int64_t cap) {
  auto bytes = model_call_trace_bytes(connection);
  if (!bytes.ok()) return Err(bytes);
  if (*bytes <= cap) return {};
  const std::int64_t target = cap - cap / 4;
  // Parts that no trace reaches any more go first.
  if (Status st = delete_unreferenced_trace_parts(connection); !st.ok()) return st;
  bytes = model_call_trace_bytes(connection);
  if (!bytes.ok()) return Err(bytes);
  if (*bytes <= target) return {};

  // Pruning the k oldest gives back their own bytes and the parts no newer trace reaches: the
  // fewest oldest traces that bring the store to the target.
  auto traces = whole_traces(connection);
  if (!traces.ok()) return Err(traces);
  std::vector<std::optional<std::string>> parts;
  parts.reserve(traces->size());
  for (const WholeTrace& trace : *traces) parts.push_back(trace.parts);
  auto shares = trace_part_bytes_by_last_row(connection, parts);
  if (!shares.ok()) return Err(shares);
  const auto pruned_size = static_cast<std::int64_t>(kPrunedTraceObject.size());
  std::size_t count = 0;
  for (std::int64_t left = *bytes; count < traces->size() && left > target; ++count) {
    left -= (*traces)[count].bytes - pruned_size + (*shares)[count];
  }
  if (Status st = prune_bodies(connection, *traces, count); !st.ok()) return st;
  return delete_unreferenced_trace_parts(connection);
}

}  // namespace quorvex::brain

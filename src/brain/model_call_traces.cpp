#include "brain/model_call_traces.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "brain/store_helpers.h"
#include "brain/trace_request_parts.h"
#include "brain/trace_request_sharing.h"
#include "brain/trace_store_bound.h"
#include "brain/trace_tool_calls.h"
#include "sqlite/row_binder.h"

namespace quorvex::brain {
namespace {

std::int64_t count_of(const Json* value) { return json_int64(value).value_or(0); }

std::optional<std::string> string_of(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

using sqlite::RowBinder;

Status insert_trace(sqlite::Statement& insert, TracePartWriter& parts, std::string_view turn_id,
                    std::int64_t index, const Json& trace, const Json* whole_messages) {
  static const Json kNothing = Json::object();
  const Json* response_member = json_member(trace, "response");
  const Json& response = response_member != nullptr ? *response_member : kNothing;
  const Json* usage_member = json_member(response, "usage");
  const Json& usage = usage_member != nullptr ? *usage_member : kNothing;

  auto model = string_of(json_member(response, "model"));
  if (!model) model = string_of(json_member(trace, "model"));
  const Json* tool_calls = lifted_tool_calls(trace);
  const Json* had_flag = json_member(response, "hadToolCalls");
  const bool had_tool_calls =
      (had_flag != nullptr && had_flag->is_boolean() && had_flag->get<bool>()) || tool_calls != nullptr;

  const Json* tools = json_member(trace, "availableTools");
  // A column's text is taken from where the trace's text wrote the same value; a value the trace's text
  // did not note (a trace with no request member is written whole) is written on its own.
  std::string written_tools;
  std::string written_calls;
  const auto column_text = [](const Json& value, const std::optional<TextSpan>& span, const SplitTrace& split,
                              std::string& written) -> Result<std::string_view> {
    if (span) return split.text_at(*span);
    auto text = to_json_text(value);
    if (!text.ok()) return Err(text);
    written = std::move(text).value();
    return std::string_view(written);
  };
  auto stored = parts.split(trace, whole_messages);
  if (!stored.ok()) {
    // The error the columns' own texts meet first, as when they were written before the trace's.
    for (const Json* value : {tools, tool_calls}) {
      if (value == nullptr) continue;
      if (auto text = to_json_text(*value); !text.ok()) return Err(text);
    }
    return Err(stored);
  }
  std::string_view available_tools = "[]";
  if (tools != nullptr) {
    auto text = column_text(*tools, stored->available_tools, *stored, written_tools);
    if (!text.ok()) return Err(text);
    available_tools = *text;
  }
  // Calls the trace's object holds (its text, or a message part it names) are read from there
  // (trace_tool_calls.h), not written a second time.
  std::string_view tool_calls_text = "[]";
  if (tool_calls != nullptr) {
    const bool own = tool_calls == json_member(trace, "toolCalls");
    const std::optional<TextSpan>& span = own ? stored->tool_calls : stored->response_tool_calls;
    if (span || (!own && stored->response_tool_calls_in_part)) {
      tool_calls_text = kToolCallsInTraceText;
    } else {
      auto text = column_text(*tool_calls, span, *stored, written_calls);
      if (!text.ok()) return Err(text);
      tool_calls_text = *text;
    }
  }

  RowBinder row(insert);
  row.add(std::string(turn_id) + ":" + std::to_string(index))
      .add(turn_id)
      .add(index)
      .add(json_int64(json_member(trace, "iteration")))
      .add(model)
      .add(count_of(json_member(usage, "prompt_tokens")))
      .add(count_of(json_member(usage, "completion_tokens")))
      .add(count_of(json_member(usage, "total_tokens")))
      .add(count_of(json_member(usage, "cached_tokens")))
      .add(count_of(json_member(trace, "messageCount")))
      .add(count_of(json_member(response, "assistantChars")))
      .add(std::int64_t{had_tool_calls ? 1 : 0})
      .add(available_tools)
      .add(tool_calls_text)
      .add(stored->rest_text)
      .add(stored->parts_text);
  return row.run();
}

// Reads a row strictly: a column of another storage type than expected marks the
// row as failed, which ends the whole read as a failed step does.
class TraceRowReader {
 public:
  explicit TraceRowReader(const sqlite::Statement& row) : row_(row) {}
  bool failed() const { return failed_; }

  std::int64_t integer(int index) {
    if (row_.column_type(index) != sqlite::ColumnType::kInteger) {
      failed_ = true;
      return 0;
    }
    return row_.column_int64(index);
  }

  std::optional<std::string> optional_text(int index) {
    const auto type = row_.column_type(index);
    if (type == sqlite::ColumnType::kNull) return std::nullopt;
    if (type != sqlite::ColumnType::kText) {
      failed_ = true;
      return std::nullopt;
    }
    return row_.column_text(index);
  }

  // NULL or unreadable text gives an empty array.
  Json json_or_empty_array(int index) {
    auto text = optional_text(index);
    if (!text) return Json::array();
    return parse_json_string(*text).value_or(Json::array());
  }

  bool is_null(int index) const { return row_.column_is_null(index); }

 private:
  const sqlite::Statement& row_;
  bool failed_ = false;
};

std::optional<double> stored_cost(const Json& trace) {
  const Json* response = json_member(trace, "response");
  const Json* usage = response != nullptr ? json_member(*response, "usage") : nullptr;
  const Json* cost = usage != nullptr ? json_member(*usage, "cost") : nullptr;
  if (cost == nullptr || !cost->is_number()) return std::nullopt;
  const double number = cost->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// The stored object with its request members put back and the column values set over it;
// nothing when the row holds a value of the wrong type or names parts that cannot be read.
std::optional<Json> trace_from_row(const sqlite::Statement& row, TracePartReader& parts) {
  TraceRowReader read(row);
  auto trace_text = read.optional_text(0);
  if (!trace_text) return std::nullopt;  // trace_json is never NULL in rows we wrote
  Json trace = parse_json_string(*trace_text).value_or(Json::object());
  if (!trace.is_object()) return trace;
  if (auto parts_text = read.optional_text(12)) {
    if (!parts.join(*parts_text, trace).ok()) return std::nullopt;
  }
  if (auto pruned_at = read.optional_text(13)) trace["bodyPrunedAt"] = *pruned_at;

  const auto cost = stored_cost(trace);
  if (!read.is_null(1)) trace["iteration"] = read.integer(1);
  if (auto model = read.optional_text(2)) trace["model"] = *model;
  const std::int64_t prompt = read.integer(3);
  const std::int64_t completion = read.integer(4);
  const std::int64_t total = read.integer(5);
  const std::int64_t cached = read.integer(6);
  trace["usage"] = token_usage_object(prompt, completion, total, cached, cost);
  trace["assistantChars"] = read.integer(8);
  trace["hadToolCalls"] = read.integer(9) != 0;
  trace["availableTools"] = read.json_or_empty_array(10);
  trace["messageCount"] = read.integer(7);
  std::optional<std::string> calls_text = read.optional_text(11);
  if (calls_text && *calls_text == kToolCallsInTraceText) {
    Json calls = lifted_tool_calls_value(trace);
    trace["toolCalls"] = std::move(calls);
  } else {
    trace["toolCalls"] = calls_text ? parse_json_string(*calls_text).value_or(Json::array()) : Json::array();
  }
  if (read.failed()) return std::nullopt;
  return trace;
}

}  // namespace

Status replace_turn_model_call_traces(sqlite::Connection& connection, std::string_view turn_id,
                                      const Json* traces, const SentMessageTexts* sent) {
  auto removal = connection.prepare_kept("DELETE FROM model_call_traces WHERE turn_id = ?");
  if (!removal.ok()) return Err(removal);
  if (Status bound = removal->bind(1, turn_id); !bound.ok()) return bound;
  if (Status removed = removal->run(); !removed.ok()) return removed;
  if (traces == nullptr || !traces->is_array() || traces->empty()) return {};
  auto recorded = record_trace_bytes_before_write(connection);
  if (!recorded.ok()) return Err(recorded);

  auto insert = connection.prepare_kept(
      "INSERT INTO model_call_traces (storage_id, turn_id, trace_index, iteration, model, prompt_tokens, "
      "completion_tokens, total_tokens, cached_tokens, message_count, assistant_chars, had_tool_calls, "
      "available_tools_json, tool_calls_json, trace_json, request_parts_json) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) return Err(insert);
  TracePartWriter parts(connection, sent);
  // From the last trace back, so that a list shared while the turn ran is made whole from the next.
  const Json* next = nullptr;  // the whole request list of the nearest later trace that has one
  Json held;                   // that list, when it was made whole here
  for (std::size_t i = traces->size(); i-- > 0;) {
    const Json& trace = (*traces)[i];
    const auto index = static_cast<std::int64_t>(i);
    std::optional<Json> whole = whole_request_list_of(trace, next);
    if (Status written = insert_trace(*insert, parts, turn_id, index, trace, whole ? &*whole : nullptr); !written.ok())
      return written;
    if (whole) {
      held = std::move(*whole);
      next = &held;
    } else if (const Json* own = whole_request_list(trace)) {
      next = own;
    } else if (shares_request_list(trace)) {
      next = nullptr;  // the traces before it share with a list that is gone: they are stored as they are
    }
  }
  if (*recorded) {
    if (Status settled = settle_recorded_trace_bytes(connection); !settled.ok()) return settled;
  }
  return keep_model_call_traces_within(connection, kModelCallTraceBytesCap);
}

Status copy_turn_model_call_traces(sqlite::Connection& connection, std::string_view from_turn_id,
                                   std::string_view to_turn_id) {
  auto copy = connection.prepare_kept(
      "INSERT INTO model_call_traces (storage_id, turn_id, trace_index, iteration, model, prompt_tokens, "
      "completion_tokens, total_tokens, cached_tokens, message_count, assistant_chars, had_tool_calls, "
      "available_tools_json, tool_calls_json, trace_json, request_parts_json, body_pruned_at) "
      "SELECT ?1 || ':' || trace_index, ?1, trace_index, iteration, model, prompt_tokens, completion_tokens, "
      "total_tokens, cached_tokens, message_count, assistant_chars, had_tool_calls, available_tools_json, "
      "tool_calls_json, trace_json, request_parts_json, body_pruned_at "
      "FROM model_call_traces WHERE turn_id = ?2 ORDER BY trace_index");
  if (!copy.ok()) return Err(copy);
  if (Status st = copy->bind(1, to_turn_id); !st.ok()) return st;
  if (Status st = copy->bind(2, from_turn_id); !st.ok()) return st;
  return copy->run();
}

Json load_turn_model_call_traces(sqlite::Connection& connection, std::string_view turn_id) {
  auto statement = connection.prepare_kept(
      "SELECT trace_json, iteration, model, prompt_tokens, completion_tokens, total_tokens, "
      "cached_tokens, message_count, assistant_chars, had_tool_calls, "
      "available_tools_json, tool_calls_json, request_parts_json, body_pruned_at "
      "FROM model_call_traces "
      "WHERE turn_id = ? "
      "ORDER BY trace_index ASC");
  if (!statement.ok() || !statement->bind(1, turn_id).ok()) return Json::array();
  TracePartReader parts(connection);
  Json traces = Json::array();
  for (;;) {
    auto row = statement->step();
    if (!row.ok()) return Json::array();
    if (!*row) return traces;
    auto trace = trace_from_row(*statement, parts);
    if (!trace) return Json::array();
    traces.push_back(std::move(*trace));
  }
}

}  // namespace quorvex::brain

#include "agent/core/round/tool_receipts.h"

#include <utility>

#include "agent/core/result_outcome.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

namespace {

Json runtime_metadata() { return Json{{"workspaceRuntime", true}}; }

// The mark a receipt carries of its result's kind, beside the others its metadata holds.
struct WireKindMark {
  std::string wire_kind;
};

const records::RecordDescription<WireKindMark>& describe(records::Tag<WireKindMark>) {
  static const auto description =
      records::RecordDescription<WireKindMark>("WireKindMark").required("wireKind", &WireKindMark::wire_kind);
  return description;
}

// The mark of a call refused for what it named.
struct RefusalMark {
  bool refused = true;
};

const records::RecordDescription<RefusalMark>& describe(records::Tag<RefusalMark>) {
  static const auto description =
      records::RecordDescription<RefusalMark>("RefusalMark").required("refused", &RefusalMark::refused);
  return description;
}

// The body of a workspace query that failed before it ran.
struct QueryFailureBody {
  std::vector<std::string> queries;
  std::string error;
};

const records::RecordDescription<QueryFailureBody>& describe(records::Tag<QueryFailureBody>) {
  using R = QueryFailureBody;
  static const auto description = records::RecordDescription<R>("QueryFailureBody")
                                      .required("queries", &R::queries)
                                      .required("error", &R::error);
  return description;
}

// The body of a file read that failed before it ran.
struct ReadFilesFailureBody {
  std::vector<std::string> inspect_paths;
  std::string error;
};

const records::RecordDescription<ReadFilesFailureBody>& describe(records::Tag<ReadFilesFailureBody>) {
  using R = ReadFilesFailureBody;
  static const auto description = records::RecordDescription<R>("ReadFilesFailureBody")
                                      .required("inspectPaths", &R::inspect_paths)
                                      .required("error", &R::error);
  return description;
}

}  // namespace

ToolReceipt tool_receipt_head(const ToolCall& call) {
  ToolReceipt receipt;
  receipt.id = call.id;
  receipt.name = call.name;
  receipt.args = call.arguments;
  return receipt;
}

ToolKind call_tool_kind(const ToolCall& call) { return tool_kind_of_name(call.name); }

std::string call_wire_kind(const ToolCall& call) { return std::string(wire_kind(call_tool_kind(call))); }

std::string tool_receipt_label(const ToolCall& call, std::optional<std::string_view> message) {
  const ToolKind kind = call_tool_kind(call);
  return message ? tool_kind_failure_label(kind, *message) : tool_kind_done_label(kind);
}

ToolReceipt& set_receipt_wire_kind(ToolReceipt& receipt, std::string_view wire_kind) {
  receipt.wire_kind = std::string(wire_kind);
  if (!receipt.metadata.is_object()) receipt.metadata = runtime_metadata();
  receipt.metadata.update(records::to_json_value(WireKindMark{std::string(wire_kind)}));
  return receipt;
}

ToolReceipt build_tool_error_receipt(const ToolCall& call, std::string_view message) {
  ToolReceipt receipt = tool_receipt_head(call);
  receipt.status = "error";
  receipt.label = tool_receipt_label(call, message);
  receipt.result = std::string(message);
  receipt.error = std::string(message);
  receipt.observation = Json{{"kind", call.name}, {"summary", std::string(message)}};
  receipt.metadata = runtime_metadata();
  return set_receipt_wire_kind(receipt, call_wire_kind(call));
}

void push_tool_error_receipt(ToolRoundOutput& output, const ToolCall& call, ToolResult result,
                             std::string_view message) {
  output.results.push_back(std::move(result));
  output.receipts.push_back(build_tool_error_receipt(call, message));
}

void mark_policy_refusal(ToolReceipt& receipt) {
  if (!receipt.metadata.is_object()) receipt.metadata = Json::object();
  receipt.metadata.update(records::to_json_value(RefusalMark{}));
}

void push_tool_done_receipt(ToolRoundOutput& output, const ToolCall& call, ToolResult result, std::string result_text,
                            Json observation, std::optional<std::string_view> label) {
  std::string shown = label ? trimmed(*label) : std::string();
  if (shown.empty()) shown = tool_receipt_label(call);
  output.results.push_back(std::move(result));
  ToolReceipt receipt = tool_receipt_head(call);
  receipt.status = "done";
  receipt.label = std::move(shown);
  receipt.result = std::move(result_text);
  receipt.observation = std::move(observation);
  receipt.metadata = runtime_metadata();
  set_receipt_wire_kind(receipt, call_wire_kind(call));
  output.receipts.push_back(std::move(receipt));
}

ToolResult build_query_failure_result(const ToolCall& call, std::vector<std::string> queries, std::string_view error) {
  ToolResult result = tool_result_head(call, "query");
  result.body = records::to_json_value(QueryFailureBody{std::move(queries), std::string(error)});
  result.answer = make_tool_answer(ResultOutcome{.error = trimmed(error)});
  return result;
}

ToolResult build_read_files_failure_result(const ToolCall& call, std::string_view error) {
  ToolResult result = tool_result_head(call, "inspect");
  std::vector<std::string> paths = parse_read_paths(call.arguments, Json::object());
  result.body = records::to_json_value(ReadFilesFailureBody{paths, std::string(error)});
  result.answer = make_tool_answer(SeatPaths{std::move(paths)}, ResultOutcome{.error = trimmed(error)});
  return result;
}

}  // namespace quorvex::tools

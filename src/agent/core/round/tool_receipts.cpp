#include "agent/core/round/tool_receipts.h"

#include <utility>

#include "support/text.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

namespace {

Json runtime_metadata() { return Json{{"workspaceRuntime", true}}; }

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
  Json& metadata = receipt.metadata;
  if (metadata.is_object()) {
    metadata["wireKind"] = std::string(wire_kind);
  } else {
    metadata = runtime_metadata();
    metadata["wireKind"] = std::string(wire_kind);
  }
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
  result.body["queries"] = std::move(queries);
  result.body["error"] = std::string(error);
  return result;
}

ToolResult build_read_files_failure_result(const ToolCall& call, std::string_view error) {
  ToolResult result = tool_result_head(call, "inspect");
  result.body["inspectPaths"] = parse_read_paths(call.arguments, Json::object());
  result.body["error"] = std::string(error);
  return result;
}

ToolResult build_analysis_result(const ToolCall& call, std::string_view overview_path, std::string_view index_path,
                                 std::int64_t file_count, std::string_view content,
                                 std::optional<std::string_view> error) {
  ToolResult result = tool_result_head(call, "rerireda");
  if (!overview_path.empty()) result.body["overviewPath"] = std::string(overview_path);
  if (!index_path.empty()) result.body["indexPath"] = std::string(index_path);
  if (file_count > 0) result.body["fileCount"] = file_count;
  if (!content.empty()) result.body["content"] = std::string(content);
  if (error) result.body["error"] = std::string(*error);
  return result;
}

}  // namespace quorvex::tools

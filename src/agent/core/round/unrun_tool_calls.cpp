#include "agent/core/round/unrun_tool_calls.h"

#include "agent/core/result_outcome.h"
#include "agent/core/agent_tool_registry.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

// The body of a call refused before it ran.
struct RejectedBody {
  std::string error;
};

const records::RecordDescription<RejectedBody>& describe(records::Tag<RejectedBody>) {
  static const auto description =
      records::RecordDescription<RejectedBody>("RejectedBody").required("error", &RejectedBody::error);
  return description;
}

// The body of a call the turn's stop ended.
struct StoppedBody {
  bool stopped = true;
  std::string error;
};

const records::RecordDescription<StoppedBody>& describe(records::Tag<StoppedBody>) {
  using R = StoppedBody;
  static const auto description =
      records::RecordDescription<R>("StoppedBody").required("stopped", &R::stopped).required("error", &R::error);
  return description;
}

// The body of a call answered as a repeat of an earlier one; lastCommand is null when none is known.
struct RepeatedRequestBody {
  std::string code;
  std::uint32_t executed_count = 0;
  std::optional<std::string> last_command;
  std::string content;
  std::string error;
};

const records::RecordDescription<RepeatedRequestBody>& describe(records::Tag<RepeatedRequestBody>) {
  using R = RepeatedRequestBody;
  static const auto description = records::RecordDescription<R>("RepeatedRequestBody")
                                      .required("code", &R::code)
                                      .required("executedCount", &R::executed_count)
                                      .optional("lastCommand", &R::last_command)
                                      .required("content", &R::content)
                                      .required("error", &R::error);
  return description;
}

}  // namespace

std::string repeated_call_message(std::uint64_t executed_count, std::string_view last_command) {
  const std::string_view command = trim_white_space(last_command);
  std::string message =
      "you called this " + std::to_string(executed_count) + "x already with the same request";
  if (!command.empty()) {
    message += ": `";
    message += command;
    message += '`';
  }
  message += ". Nothing will change. Find another path.";
  return message;
}

std::string no_folder_bind_message(std::string_view chat_id) {
  return "Chat `" + std::string(chat_id) +
         "` has no folder bind. File inspection, file mutation, and terminal tools are unavailable until the "
         "user "
         "opens a folder.";
}

ToolResult build_rejected_tool_result(const ToolCall& call, std::string_view message) {
  ToolResult result = tool_result_head(call, "reject");
  result.body = records::to_json_value(RejectedBody{std::string(message)});
  result.answer = make_tool_answer(ResultOutcome{.error = trimmed(message)});
  return result;
}

void reject_tool_call_without_folder(const ToolCall& call, std::string_view chat_id,
                                     ToolRoundOutput& output) {
  const std::string message = no_folder_bind_message(chat_id);
  push_tool_error_receipt(output, call, build_rejected_tool_result(call, message), message);
}

ToolResult build_stopped_tool_result(const ToolCall& call, std::string_view message) {
  ToolResult result = tool_result_head(call, call_wire_kind(call));
  result.body = records::to_json_value(StoppedBody{true, std::string(message)});
  result.answer = make_tool_answer(ResultOutcome{.error = trimmed(message)});
  return result;
}

ToolReceipt build_tool_stopped_receipt(const ToolCall& call, std::string_view message) {
  ToolReceipt receipt = tool_receipt_head(call);
  receipt.status = "stopped";
  // Stopped, whatever the message says: the call neither finished nor failed.
  receipt.label = tool_kind_stopped_label(call_tool_kind(call));
  receipt.result = std::string(message);
  receipt.observation = Json{{"kind", call.name}, {"summary", std::string(message)}};
  receipt.metadata =
      Json{{"workspaceRuntime", true}, {"streamedToolStart", false}, {"streamedSemanticToolStart", false}};
  return set_receipt_wire_kind(receipt, call_wire_kind(call));
}

void answer_repeated_tool_call(const ToolCall& call, const RepeatedCallState& state,
                               ToolRoundOutput& output) {
  const std::string message =
      repeated_call_message(state.executed_count, state.last_command.value_or(std::string()));
  const std::string code(kDuplicateToolCallRedirect);

  ToolResult result = tool_result_head(call, "repeated_request");
  result.body = records::to_json_value(
      RepeatedRequestBody{code, state.executed_count, state.last_command, message, message});
  result.answer = make_tool_answer(ResultOutcome{.code = code,
                                                 .error = trimmed(message),
                                                 .content = trimmed(message),
                                                 .last_command = trimmed(state.last_command.value_or(std::string())),
                                                 .executed_count = state.executed_count});
  output.results.push_back(std::move(result));

  ToolReceipt receipt = tool_receipt_head(call);
  receipt.status = "error";
  receipt.code = code;
  receipt.label = message;
  receipt.result = message;
  receipt.error = message;
  receipt.observation =
      Json{{"kind", code}, {"code", code}, {"summary", message}, {"executedCount", state.executed_count}};
  receipt.metadata = Json{{"workspaceRuntime", true}};
  set_receipt_wire_kind(receipt, "repeated_request");
  output.receipts.push_back(std::move(receipt));
}

}  // namespace quorvex::tools

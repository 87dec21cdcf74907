#pragma once
// The answers to tool calls that do not run: a refused call, a call stopped because the user stopped the
// turn, and a call that merely repeats the previous one (answered with a redirect instead of running again).
// Each still leaves one tool result and one receipt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The stop message of the calls left when the user stops a turn.
inline constexpr std::string_view kStoppedByUser = "Stopped by user.";

inline constexpr std::string_view kDuplicateToolCallRedirect = "duplicate_tool_call_redirect";

// What the dispatcher knows of the calls it ran before: the command of the latest terminal run it recorded
// (none before the first) and how many times in a row the same call has been recorded.
struct RepeatedCallState {
  std::optional<std::string> last_command;
  std::uint32_t executed_count = 0;
};

// "you called this {count}x already with the same request: `{command}`. Nothing will change. Find another
// path." with the trimmed command when it is not blank, else the same without the command part.
std::string repeated_call_message(std::uint64_t executed_count, std::string_view last_command);

// "Chat `{chat id}` has no folder bind. File inspection, file mutation, and terminal tools are unavailable
// until the user opens a folder."
std::string no_folder_bind_message(std::string_view chat_id);

// The head with wireKind "reject" and the error; no other keys.
ToolResult build_rejected_tool_result(const ToolCall& call, std::string_view message);

// Appends the refused result and the error receipt for the folder refusal message of the chat.
void reject_tool_call_without_folder(const ToolCall& call, std::string_view chat_id, ToolRoundOutput& output);

// The head with the wire kind of the call's tool, `stopped` true and the error.
ToolResult build_stopped_tool_result(const ToolCall& call, std::string_view message);

// Status "stopped", no `error` key, metadata with streamedToolStart and streamedSemanticToolStart false.
ToolReceipt build_tool_stopped_receipt(const ToolCall& call, std::string_view message);

// Appends the redirect result and the redirect receipt (wire kind "repeated_request", code
// "duplicate_tool_call_redirect").
void answer_repeated_tool_call(const ToolCall& call, const RepeatedCallState& state, ToolRoundOutput& output);

}  // namespace quorvex::tools

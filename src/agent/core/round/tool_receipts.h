#pragma once
// The receipt every tool call leaves for the user, and the failure results of the query and inspect tools.
//
// A receipt (tool_receipt.h) has the metadata {"workspaceRuntime": true, "wireKind", ...}; a failure's
// carries its error, a repeated call's its code. The wire kind and the labels come from the registry row the
// call's name resolves to ("reject" and the labels of an unknown tool when it resolves to none); `name` keeps
// the name as the model wrote it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The kind of the registry row the call's name resolves to (`Reject` when none), and its wire kind text.
ToolKind call_tool_kind(const ToolCall& call);
std::string call_wire_kind(const ToolCall& call);

// Without a message the done label of the call's kind; with one its failed or stopped label for that message.
std::string tool_receipt_label(const ToolCall& call, std::optional<std::string_view> message = std::nullopt);

// The call's id, name and arguments: the part every receipt starts with.
ToolReceipt tool_receipt_head(const ToolCall& call);

// Sets the receipt's wire kind and its metadata's `wireKind` (metadata that is not an object becomes
// {"workspaceRuntime": true, "wireKind"}).
ToolReceipt& set_receipt_wire_kind(ToolReceipt& receipt, std::string_view wire_kind);

ToolReceipt build_tool_error_receipt(const ToolCall& call, std::string_view message);

// Appends the result (built by the caller), then the call's error receipt for the message.
void push_tool_error_receipt(ToolRoundOutput& output, const ToolCall& call, ToolResult result,
                             std::string_view message);

// Marks the receipt of a call refused for what it named (metadata "refused" true): a path the user's file
// policy keeps from the agent, or one outside the bound folders. The window keeps its card with the
// reason, where it lets other failed lookups go.
void mark_policy_refusal(ToolReceipt& receipt);

// Appends the result, then a done receipt: its label is `label` trimmed when that is not blank, else the
// kind's done label; `result` is the result text unchanged.
void push_tool_done_receipt(ToolRoundOutput& output, const ToolCall& call, ToolResult result, std::string result_text,
                            Json observation, std::optional<std::string_view> label = std::nullopt);

// The head with wireKind "query", the queries the call's input names, and the error.
ToolResult build_query_failure_result(const ToolCall& call, std::vector<std::string> queries, std::string_view error);

// The head with wireKind "inspect", the paths the arguments name ("inspectPaths"), and the error.
ToolResult build_read_files_failure_result(const ToolCall& call, std::string_view error);

}  // namespace quorvex::tools

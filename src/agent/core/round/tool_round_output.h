#pragma once
// What one round of tool calls (all the calls of one model reply) leaves for the turn loop: the tool results
// the model reads, the receipts the user sees, and the side calls the round spent on its own; and the one
// JSON object the round is handed over as where it leaves the program.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "agent/core/round/tool_receipt.h"
#include "support/json.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_turn_context.h"

namespace quorvex::tools {

struct ToolRoundOutput {
  std::vector<ToolResult> results;    // one tool result per call, in call order ("results")
  std::vector<ToolReceipt> receipts;  // one receipt per call, in call order ("toolEvents")
  std::vector<Json> side_traces;  // the round's side-call traces ("sideTraces")
  llm::LlmUsage side_usage;       // summed usage of those side calls ("sideUsage")
  std::optional<std::string>
      architecture_owned_response;  // the answer that stands when the round seals the turn
  bool seal_turn = false;           // the turn ends with this round ("sealTurn")
};

// What a single tool call needs to make side calls of its own: copies of the turn's provider key, side-call
// model, thread id and custom endpoint.
struct ToolCallContext {
  std::string api_key;
  std::string side_call_model;
  std::string thread_id;
  std::optional<std::string> endpoint;
  bool operator==(const ToolCallContext&) const = default;
};

// Copies of the turn's key, side-call model, thread id and endpoint, for a call that makes side calls.
ToolCallContext tool_call_context(const ToolTurnContext& turn);

// Whether the round's side calls spent anything: a count or the cost is not zero (a cost that is no number
// counts as spent).
bool has_side_usage(const ToolRoundOutput& output);

// {"ok": true, "results", "toolEvents"}, then "sideTraces" when there is one, "sideUsage" when a count or the
// cost is not zero, "sealTurn" true when set, "architectureOwnedResponseToUser" when present (even empty).
Json tool_round_result_json(ToolRoundOutput output);

// Every call refused with the same reason: a refused result and an error receipt per call, in call order.
ToolRoundOutput reject_all_tool_calls(std::span<const ToolCall> calls, std::string_view reason);

}  // namespace quorvex::tools

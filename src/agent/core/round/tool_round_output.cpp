#include "agent/core/round/tool_round_output.h"

#include <iterator>
#include <utility>

#include "llm/side_call_trace.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"

namespace quorvex::tools {

bool has_side_usage(const ToolRoundOutput& output) {
  const llm::LlmUsage& usage = output.side_usage;
  // A cost that is not a number compares unequal to 0, so it counts as spent.
  return usage.prompt_tokens != 0 || usage.completion_tokens != 0 || usage.total_tokens != 0 ||
         usage.cached_tokens != 0 || !(usage.cost == 0.0);
}

Json side_usage_json(const llm::LlmUsage& usage) { return llm::usage_to_json(usage); }

Json tool_round_result_json(ToolRoundOutput output) {
  Json out = Json::object();
  out["ok"] = true;
  out["results"] = tool_results_json(output.results);
  out["toolEvents"] = tool_receipts_json(output.receipts);
  if (!output.side_traces.empty()) {
    out["sideTraces"] = Json::array_t(std::make_move_iterator(output.side_traces.begin()),
                                      std::make_move_iterator(output.side_traces.end()));
  }
  if (has_side_usage(output)) out["sideUsage"] = side_usage_json(output.side_usage);
  if (output.seal_turn) out["sealTurn"] = true;
  if (output.architecture_owned_response) {
    out["architectureOwnedResponseToUser"] = std::move(*output.architecture_owned_response);
  }
  return out;
}

ToolRoundOutput reject_all_tool_calls(std::span<const ToolCall> calls, std::string_view reason) {
  ToolRoundOutput output;
  for (const ToolCall& call : calls) {
    push_tool_error_receipt(output, call, build_rejected_tool_result(call, reason), reason);
  }
  return output;
}

ToolCallContext tool_call_context(const ToolTurnContext& turn) {
  return {turn.api_key, turn.side_call_model, turn.thread_id, turn.endpoint};
}

}  // namespace quorvex::tools

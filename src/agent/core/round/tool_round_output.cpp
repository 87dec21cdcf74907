#include "agent/core/round/tool_round_output.h"

#include <utility>

#include "llm/side_call_trace.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "records/description.h"
#include "records/record_json.h"

namespace quorvex::tools {

namespace {

// The round as it leaves the program.
struct ToolRoundResultBody {
  bool ok = true;
  std::vector<Json> results;
  std::vector<Json> tool_events;
  std::optional<std::vector<Json>> side_traces;
  std::optional<Json> side_usage;
  std::optional<bool> seal_turn;
  std::optional<std::string> architecture_owned_response;
};

const records::RecordDescription<ToolRoundResultBody>& describe(records::Tag<ToolRoundResultBody>) {
  using R = ToolRoundResultBody;
  static const auto description = records::RecordDescription<R>("ToolRoundResultBody")
                                      .required("ok", &R::ok)
                                      .required("results", &R::results)
                                      .required("toolEvents", &R::tool_events)
                                      .optional("sideTraces", &R::side_traces)
                                      .omit_when_absent()
                                      .optional("sideUsage", &R::side_usage)
                                      .omit_when_absent()
                                      .optional("sealTurn", &R::seal_turn)
                                      .omit_when_absent()
                                      .optional("architectureOwnedResponseToUser", &R::architecture_owned_response)
                                      .omit_when_absent();
  return description;
}

}  // namespace

bool has_side_usage(const ToolRoundOutput& output) {
  const llm::LlmUsage& usage = output.side_usage;
  // A cost that is not a number compares unequal to 0, so it counts as spent.
  return usage.prompt_tokens != 0 || usage.completion_tokens != 0 || usage.total_tokens != 0 ||
         usage.cached_tokens != 0 || !(usage.cost == 0.0);
}

Json tool_round_result_json(ToolRoundOutput output) {
  ToolRoundResultBody body;
  body.results = tool_results_json(output.results);
  body.tool_events = tool_receipts_json(output.receipts);
  if (!output.side_traces.empty()) body.side_traces = std::move(output.side_traces);
  if (has_side_usage(output)) body.side_usage = llm::usage_to_json(output.side_usage);
  if (output.seal_turn) body.seal_turn = true;
  body.architecture_owned_response = std::move(output.architecture_owned_response);
  return records::to_json_value(body);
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

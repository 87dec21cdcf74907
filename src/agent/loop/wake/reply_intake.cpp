#include "agent/loop/wake/reply_intake.h"

#include <utility>

#include "llm/model_family.h"
#include "llm/text_tool_call_recovery.h"
#include "support/text.h"
#include "agent/turn/rounds/tool_call_salvage.h"

namespace quorvex::host_turn {
namespace {

bool has_continuity(const ProviderReply& reply) {
  for (const llm::ProviderToolCall& call : reply.tool_calls) {
    if (call.thought_signature && !call.thought_signature->empty()) return true;
  }
  return reply.reasoning_details && reply.reasoning_details->is_array() && !reply.reasoning_details->empty();
}

}  // namespace

Intake take_in_reply(HostTurnServices& services, HostTurnState& state, ProviderReply& reply) {
  llm::TextToolCallRecovery recovered = llm::parse_text_tool_calls(reply.content, std::move(reply.tool_calls));
  reply.content = std::move(recovered.text);
  reply.tool_calls = std::move(recovered.tool_calls);
  add_usage(state, reply.usage);
  state.carried_reasoning.clear();
  state.bailout_streak_wake = 0;
  state.bailouts_in_a_row = 0;
  state.pending_nudge.reset();
  if (state.tools_hidden) reply.tool_calls.clear();

  Intake intake;
  if (reply.tool_calls.empty()) {
    intake.branch = state.tools_hidden                          ? IntakeBranch::ToolsHidden
                    : !trim_white_space(reply.content).empty() ? IntakeBranch::TextOnly
                                                                : IntakeBranch::EmptyCompletion;
    return intake;
  }
  const turn::AvailableActionNames available(state.request_tool_names.begin(), state.request_tool_names.end());
  intake.available_action_count = available.size();
  if (llm::model_family(state.request_model) == llm::ModelFamily::Gemini3 && !has_continuity(reply)) {
    emit_feed(services, state,
              Json{{"kind", "gemini_thought_signature_stripped"},
                   {"model", state.request_model},
                   {"detail", kGeminiContinuityDetail}});
  }
  intake.expansion = turn::salvage_tool_call(reply.tool_calls, available);
  intake.branch = intake.expansion.calls.empty() ? IntakeBranch::EmptyExpansion : IntakeBranch::Execute;
  return intake;
}

}  // namespace quorvex::host_turn

#include "agent/loop/end/closing_reply.h"

#include <utility>

#include "agent/loop/wake/wake_summary.h"
#include "support/text.h"
#include "agent/turn/context/path_notes.h"
#include "agent/turn/snapshot/model_call_trace.h"

namespace quorvex::host_turn {
namespace {

void keep_final_reply(HostTurnState& state, std::string text, const ProviderReply& reply) {
  state.final_text = std::move(text);
  state.final_reasoning = reply.reasoning;
  state.final_usage = reply.usage;
  turn::append_unique_path_notes(state.run.path_notes, std::exchange(state.run.pending_path_notes, {}));
}

}  // namespace

void close_on_reply(HostTurnServices& services, HostTurnState& state, ProviderReply& reply,
                    std::string_view branch) {
  if (branch == "tools_hidden" && state.args.launch.policy.driver == records::TurnDriver::kOrchestrator) state.step_budget_exhausted = true;
  emit_wake_summary(services, state, branch, reply, nullptr, 0);
  state.run.record.model_call_traces.push_back(turn::snapshot_turn_run(reply, state.wake_index,
                                                                       state.request_message_count,
                                                                       state.request_tool_names, state.request_model,
                                                                       state.request_started_at));
  state.run.record.segments.push_back(turn::AssistantSegment{reply.content, reply.reasoning, {}});
  keep_final_reply(state, reply.content, reply);
}

void close_on_sealing_round(HostTurnState& state, const ProviderReply& reply,
                            const std::optional<std::string>& answer) {
  std::string text = answer ? *answer : reply.content;
  if (!state.run.record.segments.empty()) state.run.record.segments.back().content = text;
  keep_final_reply(state, std::move(text), reply);
}

void keep_stopped_reply(HostTurnState& state, std::string streamed_text, std::string streamed_reasoning) {
  if (trim_white_space(streamed_text).empty()) return;
  state.run.record.segments.push_back(turn::AssistantSegment{std::move(streamed_text), std::move(streamed_reasoning), {}});
}

void keep_cut_reply(HostTurnState& state, std::string streamed_text, std::string streamed_reasoning) {
  if (trim_white_space(streamed_text).empty()) return;
  state.run.record.segments.push_back(
      turn::AssistantSegment{std::move(streamed_text), std::move(streamed_reasoning), {}, /*cut_short=*/true});
}

}  // namespace quorvex::host_turn

#include "agent/loop/wake/rewakes.h"

#include <utility>

#include "agent/loop/wake/context_seating.h"
#include "agent/loop/wake/unoffered_calls.h"
#include "agent/loop/wake/wake_summary.h"
#include "agent/turn/faces/round_faces.h"
#include "agent/turn/snapshot/settled_tool_events.h"
#include "agent/turn/rounds/tool_round_messages.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "records/record_json.h"

namespace quorvex::host_turn {
namespace {

Json wake_snapshot(const HostTurnState& state, ProviderReply& reply) {
  return turn::snapshot_turn_run(reply, state.wake_index, state.request_message_count, state.request_tool_names,
                                 state.request_model, state.request_started_at);
}

// The calls to tools the request did not offer leave the window a refused card each, kept with the turn.
void show_unoffered_calls(HostTurnServices& services, HostTurnState& state, const Intake& intake) {
  const std::vector<tools::ToolReceipt> refusals = unoffered_call_refusals(intake.expansion);
  if (refusals.empty()) return;
  turn::note_settled_tool_events(state.run.record, refusals);
  std::vector<Json> refused = tools::tool_receipts_json(refusals);
  turn::emit_paint_face(services.emit, feed_identity(state), unoffered_calls(intake.expansion));
  emit_feed(services, state, Json{{"kind", "tool_results"}, {"events", refused}});
  state.run.record.segments.push_back(
      turn::AssistantSegment{std::string(), std::string(), std::move(refused), false, state.wake_index});
}

}  // namespace

bool may_rewake(HostTurnState& state) {
  if (driven_by_orchestrator(state.args)) return true;  // bounded by the orchestrator's wake budget
  if (state.empty_rewakes >= kMaxEmptyRewakes) return false;
  ++state.empty_rewakes;
  return true;
}

runtime::Task<void> rewake_after_empty_expansion(HostTurnServices& services, HostTurnState& state,
                                                 ProviderReply& reply, const Intake& intake) {
  emit_wake_summary(services, state, "empty_expand", reply, &intake.expansion, intake.available_action_count);
  state.run.record.model_call_traces.push_back(wake_snapshot(state, reply));
  if (state.empty_expand_rewake_used != 0) {
    show_unoffered_calls(services, state, intake);
    next_wake(state);
    announce_provider_request(services, state, false);
    co_return;
  }
  state.empty_expand_rewake_used = 1;
  state.turn_messages.push_back(
      llm::new_chat_message("system", turn::describe_expand_failure(intake.expansion.notes)));
  if (!state.run.streamed_tool_call_ids.empty()) {
    emit_feed(services, state,
              Json{{"kind", feed::kAbandonRunningPaintsKind}, {"ids", state.run.streamed_tool_call_ids}});
    state.run.streamed_tool_call_ids.clear();
  }
  emit_feed(services, state,
            Json{{"kind", "empty_expand_rewake"}, {"expandFailures", records::to_json_value(intake.expansion.notes)}});
  show_unoffered_calls(services, state, intake);
  next_wake(state);
  co_await seat_context(services, state, SeatingMoment::AfterEmptyExpansion);
}

void rewake_after_empty_completion(HostTurnServices& services, HostTurnState& state, ProviderReply& reply) {
  Json snapshot = wake_snapshot(state, reply);
  turn::mark_empty_completion_rewake(snapshot, kEmptyCompletionReason);
  state.run.record.model_call_traces.push_back(std::move(snapshot));
  next_wake(state);
  announce_provider_request(services, state, false);
}

}  // namespace quorvex::host_turn

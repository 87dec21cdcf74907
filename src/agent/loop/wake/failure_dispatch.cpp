#include "agent/loop/wake/failure_dispatch.h"

#include "llm/provider_errors.h"
#include "llm/provider_message_list.h"
#include "llm/provider_settings.h"
#include "agent/turn/snapshot/model_call_trace.h"

namespace quorvex::host_turn {
namespace {

// The world's settings move to the user's own OpenRouter key when the turn ran on the house endpoint.
bool prefer_own_key(turn::TurnWorld& world) {
  records::HostTurnLlmOverlay settings;
  settings.provider = world.provider;
  settings.api_key = world.api_key;
  settings.endpoint = world.endpoint;
  settings.byok_key = world.byok_key;
  if (!llm::prefer_own_openrouter_key(settings)) return false;
  world.api_key = settings.api_key.value_or("");
  world.endpoint = settings.endpoint;
  world.provider = settings.provider.value_or("openrouter");
  return true;
}

// The request body of the current wake for a trace.
Json request_trace_body(const HostTurnState& state) {
  std::vector<llm::ProviderChatMessage> wire = state.world.messages;
  if (state.pending_nudge) wire.push_back(*state.pending_nudge);
  return Json{{"model", state.request_model},
              {"messages", llm::provider_messages_with_cache_control(wire, state.request_model)},
              {"tools", state.world.tool_schemas}};
}

}  // namespace

void record_failed_wake_trace(HostTurnState& state, std::string_view error,
                              const std::optional<std::string>& bailout_reasoning) {
  state.run.record.model_call_traces.push_back(turn::snapshot_turn_outcome(
      state.wake_index, state.request_message_count, state.request_tool_names, state.request_model,
      state.request_started_at, error, request_trace_body(state), bailout_reasoning));
}

FailureAction dispatch_provider_failure(HostTurnState& state, const RequestOutcome& outcome) {
  if (outcome.bailout_tripped) return FailureAction::BailOut;
  if (outcome.error == "stopped" || is_stopped(state)) return FailureAction::Stopped;
  if (llm::is_house_credits_error(outcome.error) && prefer_own_key(state.world)) {
    if (state.args.launch.llm) {
      state.args.launch.llm->api_key = state.world.api_key;
      state.args.launch.llm->endpoint.reset();
      state.args.launch.llm->provider = "openrouter";
    }
    return FailureAction::Resend;
  }
  record_failed_wake_trace(state, outcome.error);
  return FailureAction::Failed;
}

}  // namespace quorvex::host_turn

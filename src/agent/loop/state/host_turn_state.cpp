#include "agent/loop/state/host_turn_state.h"

#include <limits>
#include <utility>

namespace quorvex::host_turn {

feed::HostTurnFeedIdentity feed_identity(const HostTurnState& state) {
  feed::HostTurnFeedIdentity identity;
  identity.job_id = state.args.launch.job_id;
  identity.chat_id = state.args.launch.thread_id;
  identity.policy = state.args.launch.policy;
  identity.window_label = state.args.launch.window_label;
  identity.session_id = state.session_id;
  identity.turn_id = state.turn_id;
  identity.wake_index = state.wake_index;
  return identity;
}

Json host_turn_context(const HostTurnState& state) {
  return feed::build_host_turn_context(state.args.launch.job_id, state.args.launch.thread_id, state.args.launch.policy,
                                       state.args.launch.window_label);
}

Json feed_payload(const HostTurnState& state, Json delta) {
  return feed::build_host_turn_feed_record(feed_identity(state), std::move(delta));
}

void emit_feed(const HostTurnServices& services, const HostTurnState& state, Json delta) {
  feed::emit_host_turn_event(services.emit, feed::kProjectHostFeedAction, feed_payload(state, std::move(delta)),
                             state.args.launch.llm);
}

bool is_stopped(const HostTurnState& state) { return state.args.cancel.is_cancelled(); }

void add_usage(HostTurnState& state, const llm::LlmUsage& usage) { llm::add_llm_usage(state.run.record.usage, usage); }

void next_wake(HostTurnState& state) {
  if (state.wake_index < std::numeric_limits<std::uint32_t>::max()) ++state.wake_index;
}

}  // namespace quorvex::host_turn

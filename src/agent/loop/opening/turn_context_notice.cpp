// The turn's CURRENT VERSIONS value and the host_turn_context notification that tells the window
// the turn has begun.
#include "agent/loop/opening/turn_opening.h"
#include "support/text.h"
#include "agent/tools/current_versions/deposit_entries.h"

namespace quorvex::host_turn {

void announce_turn_context(HostTurnServices& services, HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  if (driven_by_orchestrator(args)) {
    state.run.current_versions = args.current_versions_deposit
                                     ? *args.current_versions_deposit
                                     : tools::empty_current_versions();
  }
  Json payload = host_turn_context(state);
  payload["text"] = args.text;
  payload["wakeIndex"] = 1;
  payload["sessionId"] = state.session_id;
  payload["turnId"] = state.turn_id;
  payload["assistantLiveId"] = state.assistant_live_id;
  if (args.workspace_root && !trim_white_space(*args.workspace_root).empty())
    payload["workspaceRoot"] = *args.workspace_root;
  if (args.images) payload["images"] = *args.images;
  if (args.model_content && !trim_white_space(*args.model_content).empty())
    payload["modelContent"] = trimmed(*args.model_content);
  if (args.policy.origin == records::TurnOrigin::kOrchestrator) payload["viaRoduzazed"] = true;
  state.context_payload = payload;
  feed::emit_host_turn_event(services.emit, "host_turn_context", std::move(payload), args.llm);
}

}  // namespace quorvex::host_turn

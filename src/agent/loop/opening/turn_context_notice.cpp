// The turn's CURRENT VERSIONS value and the host_turn_context notification that tells the window
// the turn has begun.
#include "agent/loop/opening/turn_opening.h"
#include "support/text.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"

namespace quorvex::host_turn {

void announce_turn_context(HostTurnServices& services, HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  if (driven_by_orchestrator(args)) {
    state.run.current_versions = args.launch.current_versions_deposit
                                     ? *args.launch.current_versions_deposit
                                     : tools::empty_current_versions();
  }
  Json payload = host_turn_context(state);
  payload["text"] = args.launch.text;
  payload["wakeIndex"] = 1;
  payload["sessionId"] = state.session_id;
  payload["turnId"] = state.turn_id;
  payload["assistantLiveId"] = state.assistant_live_id;
  if (args.folder && !trim_white_space(*args.folder).empty())
    payload["workspaceRoot"] = *args.folder;
  if (args.launch.images) payload["images"] = *args.launch.images;
  if (args.launch.model_content && !trim_white_space(*args.launch.model_content).empty())
    payload["modelContent"] = trimmed(*args.launch.model_content);
  if (args.launch.policy.origin == records::TurnOrigin::kOrchestrator) payload["viaRoduzazed"] = true;
  state.context_payload = payload;
  feed::emit_host_turn_event(services.emit, "host_turn_context", std::move(payload), args.launch.llm);
}

}  // namespace quorvex::host_turn

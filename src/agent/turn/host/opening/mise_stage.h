#pragma once
// The mise-en-place stage of a window turn's opening: the side call's answer turned into context
// (the design stance, and an inspect round over the files it names that the conversation does not
// hold yet).

#include "agent/turn/host/state/host_turn_state.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

enum class MiseStageEnd { Done, Stopped };

runtime::Task<MiseStageEnd> run_mise_stage(HostTurnServices& services, HostTurnState& state);

// The thread has no earlier exchange to continue from: no previous answer, and no previous turn that
// ended failed or stopped. Only then does a window turn make the mise-en-place side call (else it
// continues the cached exchange).
bool is_first_exchange(const turn::TurnWorld& world);

// The design-stance text of the answer.
std::string render_mise_stance(const MiseAnswer& answer);

// The settings of the turn's world can make a request.
bool world_llm_ready(const turn::TurnWorld& world);

}  // namespace quorvex::host_turn

#pragma once
// The mise-en-place stage of a window turn's opening: the side call's answer turned into context
// (the design stance, and an inspect round over the files it names that the conversation does not
// hold yet).

#include "agent/loop/state/host_turn_state.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

enum class MiseStageEnd { Done, Stopped };

runtime::Task<MiseStageEnd> run_mise_stage(HostTurnServices& services, HostTurnState& state);

}  // namespace quorvex::host_turn

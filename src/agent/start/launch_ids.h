#pragma once
// A turn's ids: the given turn id, else a fresh one, and the assistant's live id, else one named
// after the turn.

#include <optional>
#include <string>

#include "agent/launch/turn_launch.h"

namespace quorvex::start {

// `given_turn_id` and `given_assistant_live_id` are trimmed and not blank, or absent.
void settle_turn_ids(TurnLaunch& launch, std::optional<std::string> given_turn_id,
                     std::optional<std::string> given_assistant_live_id);

}  // namespace quorvex::start

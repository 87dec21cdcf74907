#include "agent/start/launch_ids.h"

#include <utility>

#include "agent/turn/turn_world_mint.h"

namespace quorvex::start {

void settle_turn_ids(TurnLaunch& launch, std::optional<std::string> given_turn_id,
                     std::optional<std::string> given_assistant_live_id) {
  launch.turn_id = given_turn_id ? std::move(*given_turn_id) : turn::mint_turn_id();
  launch.assistant_live_id =
      given_assistant_live_id ? std::move(*given_assistant_live_id) : "assistant_" + launch.turn_id;
}

}  // namespace quorvex::start

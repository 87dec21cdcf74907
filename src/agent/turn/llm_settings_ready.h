#pragma once
// Whether a turn's provider settings can make a request at all.

#include "llm/provider_settings.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::tools {

// A blank model: no. A non-blank base URL (the endpoint): yes. An OpenAI-compatible provider without one:
// no. Otherwise: yes exactly when the API key is not blank.
bool llm_settings_ready(const llm::ProviderSettings& settings);

}  // namespace quorvex::tools

namespace quorvex::turn {

// The settings of the turn's world can make a request.
bool world_llm_ready(const TurnWorld& world);

}  // namespace quorvex::turn

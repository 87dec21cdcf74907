#pragma once
// The LLM settings a host turn request carries, laid over the settings of the running turn.

#include <optional>

#include "records/host_turn_records.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// Each field of the overlay that is not blank once trimmed replaces the world's: the provider
// ("openai_compatible" for openai_compatible or openai-compatible in any letter case, else
// "openrouter"), the model, the API key, the endpoint (which also makes the provider
// "openai_compatible"), the BYOK key and, when present, the OpenRouter provider preferences.
void apply_host_turn_llm_overlay(TurnWorld& world, const std::optional<records::HostTurnLlmOverlay>& overlay);

}  // namespace quorvex::turn

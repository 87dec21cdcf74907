#pragma once
// The name a Roduzazed coding slot's agent goes by.

#include <optional>
#include <string_view>

namespace quorvex::turn {

// "CodingAgentB" when the slot, trimmed and ASCII lower-cased, is exactly "b"; "CodingAgentA" otherwise
// (no slot included).
std::string_view coding_agent_for_slot(std::optional<std::string_view> slot);

}  // namespace quorvex::turn

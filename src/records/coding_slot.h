#pragma once
// The Roduzazed's two coding slots: which one a slot names and the name its coding agent goes by.

#include <optional>
#include <string_view>

namespace quorvex::records {

// True when the slot, trimmed and with ASCII letters lower-cased, is exactly "b".
bool is_slot_b(std::string_view slot);

// "CodingAgentB" for slot "b", "CodingAgentA" for every other slot and for none.
std::string_view coding_agent_for_slot(std::optional<std::string_view> slot);

}  // namespace quorvex::records

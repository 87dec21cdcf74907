#pragma once
// The system prompt that opens every host chat turn: a head chosen by the surface the user works on (or the
// Roduzazed's brief for a coding slot), the voice rule, how the agent works in an attached folder, the
// folder it was opened on, what the user's memory files say about the project and about how they work,
// and the instruction files appended last. Lines are joined by "\n".

#include <string>
#include <string_view>

#include "platform/host_platform_facts.h"
#include "agent/turn/world/turn_opening_input.h"

namespace quorvex::turn {

// The folder name shown to the model: the trimmed label, else the last "/"- or "\"-separated segment of the
// trimmed path with its trailing separators stripped; empty when there is none.
std::string project_folder_name(std::string_view label, std::string_view path);

// The whole system prompt of a turn; `facts` describe this machine for the Linux host environment block.
std::string build_system_prompt(const TurnOpeningInput& input, const platform::HostPlatformFacts& facts);

}  // namespace quorvex::turn

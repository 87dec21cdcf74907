// The built commands of chat lanes, their bindings and columns.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kLaneCommands{};

}  // namespace quorvex::commands

// The built commands of system paths, editors and the system's handlers.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kSystemCommands{};

}  // namespace quorvex::commands

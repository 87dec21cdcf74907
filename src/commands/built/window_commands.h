// The built commands of the window itself: its workspace state, title and background, and new workspaces.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kWindowCommands{};

}  // namespace quorvex::commands

// The built commands of desk chats, opening and revealing folders.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kDeskCommands{};

}  // namespace quorvex::commands

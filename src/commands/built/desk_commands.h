// The built commands of desks, side chats, split view and folder pickers.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kDeskCommands{};

}  // namespace quorvex::commands

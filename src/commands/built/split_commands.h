// The built commands of side chats, split view and its columns.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kSplitCommands{};

}  // namespace quorvex::commands

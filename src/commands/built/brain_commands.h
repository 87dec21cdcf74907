// The built commands of the window's brain store: threads, feed, mutations.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kBrainCommands{};

}  // namespace quorvex::commands

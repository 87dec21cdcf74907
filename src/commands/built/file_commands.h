// The built commands of workspace files: the file tree, reads, mutations and diff review.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kFileCommands{};

}  // namespace quorvex::commands

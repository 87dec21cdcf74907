// The built commands of workspaces, desks, folders, files and the desktop registry.
#pragma once

#include <array>

#include "commands/built_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 0> kWorkspaceCommands{};

}  // namespace quorvex::commands

// The built commands of workspaces, desks, folders, files and the desktop registry.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/workspace/recent_workspace_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 2> kWorkspaceCommands{{
    {"vantor_list_recent_workspaces", task_command(&list_recent_workspaces)},
    {"vantor_remember_workspace", task_command(&remember_workspace)},
}};

}  // namespace quorvex::commands

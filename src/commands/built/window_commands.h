// The built commands of the window itself: its workspace state, title and background, and new workspaces.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/window/new_workspace_command.h"
#include "commands/window/window_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 6> kWindowCommands{{
    {"vantor_get_workspace_state", sync_command(&get_workspace_state)},
    {"vantor_set_window_background", sync_command(&set_window_background)},
    {"vantor_set_window_title", sync_command(&set_window_title)},
    {"vantor_pick_workspace_folder", sync_command(&pick_workspace_folder)},
    {"vantor_pick_folder_path", sync_command(&pick_folder_path)},
    {"vantor_create_workspace", task_command(&create_workspace)},
}};

}  // namespace quorvex::commands

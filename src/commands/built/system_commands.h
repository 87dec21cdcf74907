// The built commands of system paths, editors and the system's handlers.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/system/system_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 8> kSystemCommands{{
    {"vantor_open_external_url", sync_command(&open_external_url)},
    {"vantor_reveal_in_file_manager", sync_command(&reveal_in_file_manager)},
    {"vantor_open_path_in_terminal", sync_command(&open_path_in_terminal)},
    {"vantor_open_path_with_system", sync_command(&open_path_with_system)},
    {"vantor_clipboard_fs_paths", sync_command(&clipboard_fs_paths)},
    {"vantor_detect_preferred_editor", sync_command(&detect_preferred_editor)},
    {"vantor_open_path_in_editor", sync_command(&open_path_in_editor)},
    {"vantor_open_microphone_settings", sync_command(&open_microphone_settings)},
}};

}  // namespace quorvex::commands

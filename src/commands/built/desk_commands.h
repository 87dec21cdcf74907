// The built commands of desk chats, opening and revealing folders.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/desk/desk_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 5> kDeskCommands{{
    {"vantor_desk_new_chat", sync_command(desk_new_chat)},
    {"vantor_open_folder", sync_command(open_folder)},
    {"vantor_reveal_desk_folder", sync_command(reveal_desk_folder)},
    {"vantor_reveal_chat_folder", sync_command(reveal_chat_folder)},
    {"vantor_desk_open_folder", task_command(&desk_open_folder)},
}};

}  // namespace quorvex::commands

// The built commands of side chats, split view and its columns.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/split/split_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 4> kSplitCommands{{
    {"vantor_window_layout_set", sync_command(window_layout_set)},
    {"vantor_column_add", sync_command(column_add)},
    {"vantor_split_new_chat", sync_command(split_new_chat)},
    {"vantor_side_chat_open", sync_command(side_chat_open)},
}};

}  // namespace quorvex::commands

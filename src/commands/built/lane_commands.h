// The built commands of chat lanes, their bindings and columns.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/lanes/lane_commands.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 15> kLaneCommands{{
    {"vantor_chat_lane_unseat_side", sync_command(chat_lane_unseat_side)},
    {"vantor_chat_lane_seat_side", sync_command(chat_lane_seat_side)},
    {"vantor_chat_lane_snapshot", sync_command(chat_lane_snapshot)},
    {"vantor_chat_lane_promote", sync_command(chat_lane_promote)},
    {"vantor_chat_lane_set_desk", sync_command(chat_lane_set_desk)},
    {"vantor_chat_lane_generating", sync_command(chat_lane_generating)},
    {"vantor_chat_lane_is_generating", sync_command(chat_lane_is_generating)},
    {"vantor_chat_lane_detach", sync_command(chat_lane_detach)},
    {"vantor_chat_lane_attach", sync_command(chat_lane_attach)},
    {"vantor_chat_lane_binding", sync_command(chat_lane_binding)},
    {"vantor_chat_lane_adopt_folder", sync_command(chat_lane_adopt_folder)},
    {"vantor_chat_lane_bind", sync_command(chat_lane_bind)},
    {"vantor_column_focus", sync_command(column_focus)},
    {"vantor_column_rotate", sync_command(column_rotate)},
    {"vantor_column_unseat", sync_command(column_unseat)},
}};

}  // namespace quorvex::commands

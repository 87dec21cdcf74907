// The built commands that run agent tools outside a turn.
#pragma once

#include <array>

#include "commands/built_command.h"
#include "commands/tools/run_tool_command.h"

namespace quorvex::commands {

inline constexpr std::array<BuiltCommand, 1> kToolCommands{{
    {"vantor_run_tool", task_command(&run_tool)},
}};

}  // namespace quorvex::commands

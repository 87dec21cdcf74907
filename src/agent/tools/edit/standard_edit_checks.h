#pragma once
// The checks a file mutation call runs on the files it changed, as the app wires them: syntax checks of
// Python, JavaScript and JSON files, and the toolchains the changed files' projects declare.

#include <optional>
#include <string>

#include "agent/core/terminal_target.h"
#include "lanes/chat_lane_host.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/file_checks.h"

namespace quorvex::tools::edit {

// Checks that run the real checkers against the chat's bound folders, each in the chat's jail (the
// window's terminal host) with the bound folders read-only, from the root folder and with none of the
// app's environment; without a terminal target only the checks made in process run. `search_path` is
// the process's PATH as the app read it. Both block: the mutation tools run on the blocking pool.
// Runs a checker in the target's chat's jail, as above.
CheckRunner jailed_check_runner(TerminalTarget target, std::string search_path);

EditChecks standard_edit_checks(lanes::ChatLaneHost& host, std::optional<std::string> thread_id,
                                std::string search_path, std::optional<TerminalTarget> terminal);

}  // namespace quorvex::tools::edit

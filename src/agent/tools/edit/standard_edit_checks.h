#pragma once
// The checks a file mutation call runs on the files it changed, as the app wires them: syntax checks of
// Python, JavaScript and JSON files, and the toolchains the changed files' projects declare.

#include <optional>
#include <string>

#include "lanes/chat_lane_host.h"
#include "agent/tools/edit/edit_result.h"

namespace quorvex::tools::edit {

// Checks that run the real checkers against the chat's bound folders; `search_path` is the process's PATH
// as the app read it. Both block: the mutation tools run on the blocking pool.
EditChecks standard_edit_checks(lanes::ChatLaneHost& host, std::optional<std::string> thread_id,
                                        std::string search_path);

}  // namespace quorvex::tools::edit

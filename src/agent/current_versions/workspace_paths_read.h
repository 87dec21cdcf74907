#pragma once
// How reading into CURRENT VERSIONS reaches the files: the workspace read of exact paths, passed in by
// the caller (tools::workspace_paths_read runs it through the workspace tools). Blocking.

#include <functional>
#include <string>
#include <vector>

#include "agent/workspace_tools/desktop_tool_output.h"
#include "lanes/chat_binding.h"
#include "support/result.h"

namespace quorvex::tools {

// Reads the paths (below the main folder of the chat whose folders `binding` holds): the read's answer
// (its value holds the "inspections" and "blocks"), or the read's error.
using WorkspacePathsRead =
    std::function<Result<DesktopToolOutput>(const std::vector<std::string>& relative_paths, const lanes::ChatBinding& binding)>;

}  // namespace quorvex::tools

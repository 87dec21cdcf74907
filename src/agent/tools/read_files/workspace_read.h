#pragma once
// The workspace read: inspects exact paths and folds the per-path records into
// one answer. Each path is read against the folder of the chat it belongs to
// (a relative path: the main folder; an absolute one: the bound folder that
// holds it) and that folder's own index; a path outside every folder must be
// one the user attached to the turn. Blocking: run it on the blocking pool.

#include <string>
#include <vector>

#include "agent/tools/read_files/read_files_input.h"
#include "agent/workspace_tools/desktop_tool_output.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "lanes/chat_binding.h"
#include "support/result.h"

namespace quorvex::tools {

// Reads the input's paths. Any failure fails the whole call (records made
// for earlier paths are dropped): a path hidden by the folder's AI file policy (its refusal, ErrorKind::kRefused),
// one that escapes its folder, an absolute path outside every folder that was not attached
// ("Path cannot escape the workspace: `<path>`"), and read, index and database errors. Missing
// paths and folders are miss records.
Result<DesktopToolOutput> read_workspace_files(const WorkspaceToolServices& services, const ReadFilesInput& input,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding);

// The refusal (ErrorKind::kRefused) when the root's AI file policy hides the path.
Status check_read_policy(const WorkspaceToolServices& services, const std::filesystem::path& root,
                         std::string_view path);

}  // namespace quorvex::tools

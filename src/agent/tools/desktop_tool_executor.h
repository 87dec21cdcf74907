#pragma once
// The workspace tools a chat runs on its bound folders: the workspace query
// (ranked files from the index) and the workspace read (exact paths inspected).
// Names are matched exactly. Holds no state; every call opens its own index
// connections, so calls may run side by side on the blocking pool.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_binding.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/tools/shared/current_versions/workspace_paths_read.h"
#include "agent/tools/shared/workspace/desktop_tool_output.h"
#include "agent/tools/shared/workspace/workspace_tool_services.h"

namespace quorvex::tools {

enum class DesktopTool { WorkspaceQuery, WorkspaceReadFiles };

// What `vantor_run_tool` answers.
struct ToolRunResult {
  std::string text;
  Json observation;
};
// {"text","observation"}.
OrderedJson to_json(const ToolRunResult& result);

// The tool a wire name stands for, or none.
std::optional<DesktopTool> desktop_tool_named(std::string_view name);
// "tool_executor: unsupported tool '<name>'. Live lane: workspace.query, workspace.read_files."
std::string unsupported_tool_message(std::string_view name);

// Runs one workspace tool for the chat whose folders `binding` holds (its main folder is the
// workspace root); `attached_paths` are the absolute paths the user attached to the turn, which the
// read may open outside the folders. Blocking: run it on the blocking pool.
Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, std::string_view name,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding);

// The same, for the tool itself rather than a name of it.
Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, DesktopTool tool,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding);

// The workspace read CURRENT VERSIONS reads through: "workspace_read_files" with {"paths": [...]} and no
// attached paths.
WorkspacePathsRead workspace_paths_read(const WorkspaceToolServices& services);

}  // namespace quorvex::tools

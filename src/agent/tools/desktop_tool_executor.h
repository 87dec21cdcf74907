#pragma once
// The workspace tools a chat runs on its bound folders outside a round: the workspace query
// (ranked files from the index) and the workspace read (exact paths inspected), each the run its
// family declares (ToolFamily::workspace_run) by the spellings it declares, matched exactly.
// Holds no state; every call opens its own index connections, so calls may run side by side on
// the blocking pool.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/current_versions/workspace_paths_read.h"
#include "agent/workspace_tools/desktop_tool_output.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "lanes/chat_binding.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

struct ToolFamily;
enum class WorkspaceRunRole : std::uint8_t;

// What `vantor_run_tool` answers: the tool's text and the value it observed (the tool's own record).
struct ToolRunResult {
  std::string text;
  Json observation;
};
const records::RecordDescription<ToolRunResult>& describe(records::Tag<ToolRunResult>);
// {"text","observation"}, as the description names them.
OrderedJson to_json(const ToolRunResult& result);

// The family whose workspace run a name stands for, or null.
const ToolFamily* desktop_tool_family(std::string_view name);
// "tool_executor: unsupported tool '<name>'. Live lane: workspace.query, workspace.read_files."
std::string unsupported_tool_message(std::string_view name);

// Runs one workspace tool for the chat whose folders `binding` holds (its main folder is the
// workspace root); `attached_paths` are the absolute paths the user attached to the turn, which the
// read may open outside the folders. Blocking: run it on the blocking pool.
Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, std::string_view name,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding);

// The same, for the tool whose run serves `role` (the workspace query's search, the workspace read).
Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, WorkspaceRunRole role,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding);

// The wire name of the tool whose run reads exact paths (the workspace read), as a minted call names it.
std::string_view paths_read_tool_name();

// The workspace read CURRENT VERSIONS reads through: that tool's run with {"paths": [...]} and no
// attached paths.
WorkspacePathsRead workspace_paths_read(const WorkspaceToolServices& services);

// The search of the main folder's files for a keyword text: the workspace query's run with
// {"query": <query>} and no attached paths. Blocking.
Result<DesktopToolOutput> search_workspace_contents(const WorkspaceToolServices& services, const std::string& query,
                                                    const lanes::ChatBinding& binding);

}  // namespace quorvex::tools

#pragma once
// The workspace tools a chat runs on its bound folders outside a turn: the
// workspace query and the workspace read. Names are matched exactly.

#include <optional>
#include <string>
#include <string_view>

#include "lanes/chat_binding.h"
#include "records/command_request_records.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

enum class DesktopTool { WorkspaceQuery, WorkspaceReadFiles };

struct ToolRunResult {
  std::string text;
  Json observation;
  std::optional<bool> rejected;
  std::optional<std::string> error;
};
// {"text","observation"} then "rejected" and "error" only when set.
OrderedJson to_json(const ToolRunResult& result);

// The tool a wire name stands for, or none.
std::optional<DesktopTool> desktop_tool_named(std::string_view name);
// "tool_executor: unsupported tool '<name>'. Live lane: workspace.query, workspace.read_files."
std::string unsupported_tool_message(std::string_view name);

// Runs one workspace tool for the chat. Blocking: run it on the blocking pool.
Result<ToolRunResult> execute_desktop_tool(std::string_view name, const Json& args, const records::RunContext& run,
                                           const lanes::ChatBinding& binding);

}  // namespace quorvex::tools

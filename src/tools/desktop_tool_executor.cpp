#include "tools/desktop_tool_executor.h"

#include <array>
#include <utility>

namespace quorvex::tools {
namespace {

constexpr std::array<std::pair<std::string_view, DesktopTool>, 7> kToolNames{{
    {"workspace_query", DesktopTool::WorkspaceQuery},
    {"workspace.query", DesktopTool::WorkspaceQuery},
    {"vovovedi.query", DesktopTool::WorkspaceQuery},
    {"workspace_read_files", DesktopTool::WorkspaceReadFiles},
    {"workspace.read_files", DesktopTool::WorkspaceReadFiles},
    {"workspace.read_file", DesktopTool::WorkspaceReadFiles},
    {"vovovedi.inspect_file", DesktopTool::WorkspaceReadFiles},
}};

}  // namespace

OrderedJson to_json(const ToolRunResult& result) {
  OrderedJson out = OrderedJson::object();
  out["text"] = result.text;
  out["observation"] = result.observation;
  if (result.rejected) out["rejected"] = *result.rejected;
  if (result.error) out["error"] = *result.error;
  return out;
}

std::optional<DesktopTool> desktop_tool_named(std::string_view name) {
  for (const auto& [wire, tool] : kToolNames) {
    if (wire == name) return tool;
  }
  return std::nullopt;
}

std::string unsupported_tool_message(std::string_view name) {
  return "tool_executor: unsupported tool '" + std::string(name) +
         "'. Live lane: workspace.query, workspace.read_files.";
}

Result<ToolRunResult> execute_desktop_tool(std::string_view name, const Json& args, const records::RunContext& run,
                                           const lanes::ChatBinding& binding) {
  (void)args, (void)run, (void)binding;
  if (!desktop_tool_named(name)) return Err(unsupported_tool_message(name));
  // The query and the read search and inspect through the workspace index,
  // which the index step brings.
  return Err("The workspace tools are not available yet.");
}

}  // namespace quorvex::tools

#include "agent/tools/desktop_tool_executor.h"

#include <array>
#include <utility>

#include "agent/tools/workspace_query/workspace_query.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/read_files/workspace_read.h"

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
  return OrderedJson{{"text", result.text}, {"observation", result.observation}};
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

Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, std::string_view name,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding) {
  const auto tool = desktop_tool_named(name);
  if (!tool) return Err(unsupported_tool_message(name));
  return execute_desktop_tool(services, *tool, args, attached_paths, binding);
}

Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, DesktopTool tool,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding) {
  if (tool == DesktopTool::WorkspaceReadFiles) {
    return read_workspace_files(services, read_tool_input_or_empty<ReadFilesInput>(args), attached_paths, binding);
  }
  // Arguments that are not an object give no keywords.
  auto input = read_tool_input<WorkspaceQueryInput>(args);
  return query_bound_workspace(services, input.ok() ? input.value() : WorkspaceQueryInput{}, binding);
}

WorkspacePathsRead workspace_paths_read(const WorkspaceToolServices& services) {
  return [services](const std::vector<std::string>& relative_paths, const lanes::ChatBinding& binding) {
    return execute_desktop_tool(services, "workspace_read_files", Json{{"paths", relative_paths}}, {}, binding);
  };
}

}  // namespace quorvex::tools

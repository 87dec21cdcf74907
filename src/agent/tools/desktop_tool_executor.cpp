#include "agent/tools/desktop_tool_executor.h"

#include <utility>

#include "agent/core/tool_unit.h"
#include "agent/tools/agent_tool_list.h"
#include "records/codec.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

// The run of the first family that serves the role, or null.
const WorkspaceToolRun* workspace_run_serving(WorkspaceRunRole role) {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->workspace_run != nullptr && family->workspace_run->serves == role) return family->workspace_run;
  }
  return nullptr;
}

// The arguments of a run that reads exact paths.
struct PathsReadArguments {
  std::vector<std::string> paths;
};

const records::RecordDescription<PathsReadArguments>& describe(records::Tag<PathsReadArguments>) {
  static const auto description = records::RecordDescription<PathsReadArguments>("PathsReadArguments")
                                      .required("paths", &PathsReadArguments::paths);
  return description;
}

// The arguments of a run that searches the files' contents.
struct ContentSearchArguments {
  std::string query;
};

const records::RecordDescription<ContentSearchArguments>& describe(records::Tag<ContentSearchArguments>) {
  static const auto description = records::RecordDescription<ContentSearchArguments>("ContentSearchArguments")
                                      .required("query", &ContentSearchArguments::query);
  return description;
}

}  // namespace

const records::RecordDescription<ToolRunResult>& describe(records::Tag<ToolRunResult>) {
  using R = ToolRunResult;
  static const auto description =
      records::RecordDescription<R>("ToolRunResult").required("text", &R::text).required("observation", &R::observation);
  return description;
}

OrderedJson to_json(const ToolRunResult& result) {
  return OrderedJson{{"text", result.text}, {"observation", result.observation}};
}

const ToolFamily* desktop_tool_family(std::string_view name) {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->workspace_run == nullptr) continue;
    for (std::string_view spelling : family->workspace_run->names) {
      if (spelling == name) return family;
    }
  }
  return nullptr;
}

std::string unsupported_tool_message(std::string_view name) {
  return "tool_executor: unsupported tool '" + std::string(name) +
         "'. Live lane: workspace.query, workspace.read_files.";
}

Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, std::string_view name,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding) {
  const ToolFamily* family = desktop_tool_family(name);
  if (family == nullptr) return Err(unsupported_tool_message(name));
  return family->workspace_run->run(services, args, attached_paths, binding);
}

Result<DesktopToolOutput> execute_desktop_tool(const WorkspaceToolServices& services, WorkspaceRunRole role,
                                               const Json& args,
                                               const std::vector<std::string>& attached_paths,
                                               const lanes::ChatBinding& binding) {
  const WorkspaceToolRun* run = workspace_run_serving(role);
  if (run == nullptr) {
    return Err(unsupported_tool_message(role == WorkspaceRunRole::kPathsRead ? paths_read_tool_name() : ""));
  }
  return run->run(services, args, attached_paths, binding);
}

std::string_view paths_read_tool_name() {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->workspace_run != nullptr && family->workspace_run->serves == WorkspaceRunRole::kPathsRead &&
        !family->tools.empty()) {
      return family->tools.front().name;
    }
  }
  return {};
}

WorkspacePathsRead workspace_paths_read(const WorkspaceToolServices& services) {
  return [services](const std::vector<std::string>& relative_paths, const lanes::ChatBinding& binding) {
    return execute_desktop_tool(services, WorkspaceRunRole::kPathsRead,
                                records::to_json_value(PathsReadArguments{relative_paths}), {}, binding);
  };
}

Result<DesktopToolOutput> search_workspace_contents(const WorkspaceToolServices& services, const std::string& query,
                                                    const lanes::ChatBinding& binding) {
  return execute_desktop_tool(services, WorkspaceRunRole::kContentSearch,
                              records::to_json_value(ContentSearchArguments{query}), {}, binding);
}

}  // namespace quorvex::tools

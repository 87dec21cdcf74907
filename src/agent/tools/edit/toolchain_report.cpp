#include "agent/tools/edit/toolchain_report.h"

#include <filesystem>
#include <set>

#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {

void find_toolchains_on_path(lanes::ChatLaneHost& host, const std::optional<std::string>& thread_id,
                             Json& result, const Json& changes, std::string_view search_path,
                             std::chrono::milliseconds time_limit) {
  if (!changes.is_array() || changes.empty()) return;
  std::set<std::string> languages;
  std::optional<std::filesystem::path> project_folder;
  for (const Json& change : changes) {
    if (!change.is_object()) continue;
    auto path = change.find("path");
    if (path == change.end() || !path->is_string()) continue;
    const std::string text = trimmed(path->get<std::string>());
    if (text.empty()) continue;
    if (auto language = terminal::toolchain_language_for_path(text)) languages.insert(*language);
    if (project_folder) continue;
    auto resolved = workspace::resolve_tool_io_path(host, thread_id, std::nullopt, text, true);
    if (resolved.ok()) project_folder = resolved->root;
  }
  if (!project_folder) return;

  Json records = Json::array();
  for (const std::string& language : languages) {
    if (auto record =
            terminal::detect_project_toolchain(*project_folder, search_path, language, time_limit)) {
      records.push_back(terminal::toolchain_record_to_json(*record));
    }
  }
  if (!records.empty() && result.is_object()) result["architectureToolchains"] = std::move(records);
}

}  // namespace quorvex::tools

#include "agent/tools/edit/toolchain_report.h"

#include <filesystem>
#include <set>
#include <utility>

#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {

std::vector<terminal::ToolchainRecord> find_toolchains_on_path(
    lanes::ChatLaneHost& host, const std::optional<std::string>& thread_id,
    const std::vector<std::string>& changed_paths, std::string_view search_path,
    std::chrono::milliseconds time_limit) {
  std::set<std::string> languages;
  std::optional<std::filesystem::path> project_folder;
  for (const std::string& changed_path : changed_paths) {
    const std::string text = trimmed(changed_path);
    if (text.empty()) continue;
    if (auto language = terminal::toolchain_language_for_path(text)) languages.insert(*language);
    if (project_folder) continue;
    auto resolved = workspace::resolve_tool_io_path(host, thread_id, std::nullopt, text, true);
    if (resolved.ok()) project_folder = resolved->root;
  }
  std::vector<terminal::ToolchainRecord> records;
  if (!project_folder) return records;
  for (const std::string& language : languages) {
    if (auto record =
            terminal::detect_project_toolchain(*project_folder, search_path, language, time_limit)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

}  // namespace quorvex::tools

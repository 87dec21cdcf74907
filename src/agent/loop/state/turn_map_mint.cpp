#include "agent/loop/state/turn_map_mint.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "paths/brain_paths.h"

namespace quorvex::host_turn {

bool round_leaves_tree(std::span<const tools::ToolResult> results) {
  static constexpr std::array<std::string_view, 5> kReadOnly = {"inspect", "query", "research", "workspace_research",
                                                                "ask"};
  return std::all_of(results.begin(), results.end(), [](const tools::ToolResult& result) {
    return std::find(kReadOnly.begin(), kReadOnly.end(), result.wire_kind) != kReadOnly.end();
  });
}

std::string index_store_stamp(const ports::AppPaths& app, std::span<const std::string> folders) {
  namespace fs = std::filesystem;
  std::string stamp;
  for (const std::string& folder : folders) {
    auto brain = paths::workspace_brain_dir(app, fs::path(folder));
    if (!brain.ok()) {
      stamp += "-;";
      continue;
    }
    const fs::path store = *brain / std::string(paths::kIndexStoreFileName);
    for (const fs::path& file : {store, fs::path(store.string() + "-wal")}) {
      std::error_code error;
      const auto size = fs::file_size(file, error);
      if (error) {
        stamp += "none;";
        continue;
      }
      const auto changed = fs::last_write_time(file, error);
      stamp += std::to_string(size) + "@" +
               (error ? std::string("?") : std::to_string(changed.time_since_epoch().count())) + ";";
    }
  }
  return stamp;
}

}  // namespace quorvex::host_turn

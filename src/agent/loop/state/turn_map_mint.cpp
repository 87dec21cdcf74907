#include "agent/loop/state/turn_map_mint.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "agent/tools/agent_tool_list.h"
#include "paths/brain_paths.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::host_turn {
namespace {
namespace fs = std::filesystem;

void stamp_file(std::string& stamp, const fs::path& file) {
  // One status of the file (a link followed): its size and the time of its last change, or that it is
  // no regular file.
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    stamp += "none;";
    return;
  }
  stamp += std::to_string(status.st_size) + "@" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + ";";
}

}  // namespace

std::optional<std::string> kept_or_minted(std::optional<TurnMapMint>& kept, TurnMapInputs inputs, const MapMint& mint) {
  // Nothing changed the trees since the last mint (no round since wrote or ran anything, the folders stand
  // as they stood then): the same inputs give the same map.
  if (kept && kept->inputs == inputs) return kept->text;
  kept.reset();
  std::optional<std::string> text = mint(inputs);
  if (text) kept = TurnMapMint{std::move(inputs), *text};
  return text;
}

bool round_leaves_tree(std::span<const tools::ToolResult> results) {
  return std::all_of(results.begin(), results.end(), [](const tools::ToolResult& result) {
    const tools::ToolFamily* family = tools::find_tool_family_of_wire_kind(result.wire_kind);
    return family != nullptr && family->leaves_workspace_unchanged;
  });
}

std::string folders_stamp(const ports::AppPaths& app, workspace::TreeGenerations* generations,
                          std::span<const std::string> folders) {
  std::string stamp;
  for (const std::string& folder : folders) {
    const fs::path root(folder);
    stamp += generations ? std::to_string(generations->get(root)) + ":" : std::string("-:");
    if (auto brain = paths::workspace_brain_dir(app, root); brain.ok()) {
      const fs::path store = *brain / std::string(paths::kIndexStoreFileName);
      stamp_file(stamp, store);
      stamp_file(stamp, fs::path(store.string() + "-wal"));
    } else {
      stamp += "-;";
    }
    if (auto data = paths::workspace_brain_data_dir(app, root); data.ok()) {
      stamp_file(stamp, *data / workspace::kAiFilePolicyFileName);
    } else {
      stamp += "-;";
    }
    stamp += "|";
  }
  return stamp;
}

}  // namespace quorvex::host_turn

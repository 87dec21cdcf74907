#include "agent/loop/mise/mise_workspace_view.h"

#include <filesystem>
#include <string>
#include <vector>

#include "lanes/lane_reads.h"
#include "support/text.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::host_turn {

MiseWorkspaceView read_mise_workspace_view(const tools::AgentToolHost& host, std::string_view thread_id,
                                           std::string_view user_text, std::string_view assistant_text) {
  MiseWorkspaceView view;
  if (!host.lanes) return view;
  const std::optional<lanes::ChatBinding> binding = lanes::binding_for_chat(host.lanes->lanes(), thread_id);
  if (!binding) return view;
  std::vector<records::BoundFolder> folders;
  if (!trim_white_space(binding->main.folder).empty()) folders.push_back(binding->main);
  folders.insert(folders.end(), binding->attached.begin(), binding->attached.end());

  std::vector<std::string> maps;
  std::vector<std::string> trees;
  for (const records::BoundFolder& folder : folders) {
    const std::filesystem::path root(trimmed(folder.folder));
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) continue;
    workspace::WorkspaceMapOptions options;
    options.label = root.filename().string();
    // A folder attached beside the main one names its files by their whole paths, as the tools read them.
    options.absolute_paths = &folder != &folders.front() || trim_white_space(binding->main.folder).empty();
    auto map = workspace::mint_workspace_map(host.paths, *host.concern_snapshots, root, user_text, assistant_text,
                                             options, {}, host.policies.get());
    if (!map.ok()) continue;
    const std::string access = folder.is_writable ? "read+write" : "read-only";
    maps.push_back("ATTACHED FOLDER: " + options.label + " (" + access + ")\n\n" + trimmed(map->workspace_file_tree));
    if (std::string tree = trimmed(map->folder_tree); !tree.empty()) trees.push_back(std::move(tree));
    view.has_source_files = view.has_source_files || map->workspace_has_source_files;
  }
  view.map_text = join_texts(maps, "\n\n");
  view.folder_tree_text = join_texts(trees, "\n\n");
  return view;
}

}  // namespace quorvex::host_turn

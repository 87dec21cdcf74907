#include "workspace/workspace_map_mint.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "lanes/chat_lane_host.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "records/codec.h"
#include "support/text.h"
#include "workspace/ai_file_policy.h"
#include "workspace/file_mutations.h"
#include "workspace/file_tree.h"
#include "workspace/index_lookups.h"
#include "workspace/workspace_file_rank.h"
#include "workspace/workspace_map_paths.h"
#include "workspace/workspace_map_render.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

// The listing without the entries the policy hides, children included.
std::vector<FileTreeNode> without_hidden(std::vector<FileTreeNode> nodes, const AiFilePolicyRead& policy) {
  std::vector<FileTreeNode> kept;
  for (FileTreeNode& node : nodes) {
    if (is_hidden_by_ai_file_policy(policy, node.path)) continue;
    if (node.children) node.children = without_hidden(std::move(*node.children), policy);
    kept.push_back(std::move(node));
  }
  return kept;
}

std::uint64_t count_files(const std::vector<FileTreeNode>& nodes) {
  std::uint64_t count = 0;
  for (const FileTreeNode& node : nodes) {
    if (node.kind == "file") ++count;
    if (node.children) count += count_files(*node.children);
  }
  return count;
}

void drop_hidden(std::vector<MapFileRow>& rows, const AiFilePolicyRead& policy) {
  std::erase_if(rows,
                [&policy](const MapFileRow& row) { return is_hidden_by_ai_file_policy(policy, row.path); });
}

// The ranked code files of both questions into one list of at most 20, then their stylesheets into
// one of at most 5; a path is taken once, and never as a stylesheet once it is a code file.
void take_likely_relevant(ConcernSnapshotCache& snapshots, const fs::path& root, const fs::path& store_file,
                          std::string_view primary, std::string_view secondary,
                          std::vector<MapFileRow>& relevant, std::vector<MapFileRow>& styles) {
  std::vector<RankedFiles> rankings;
  for (std::string_view query : {primary, secondary}) {
    const std::string asked = trimmed(query);
    if (asked.empty()) continue;
    auto ranked = rank_workspace_files(snapshots, root, store_file, asked, kMapRankLimit);
    rankings.push_back(ranked.ok() ? std::move(ranked).value() : RankedFiles{});
  }
  std::set<std::string> seen;
  const auto take = [&seen](const std::vector<RankedFile>& files, std::vector<MapFileRow>& into,
                            std::size_t cap) {
    for (const RankedFile& file : files) {
      if (into.size() >= cap) return;
      std::string path = trimmed(file.path);
      if (path.empty() || !seen.insert(path).second) continue;
      into.push_back(MapFileRow{std::move(path), file.line_count});
    }
  };
  for (const RankedFiles& ranking : rankings) take(ranking.core, relevant, kMapRankLimit);
  for (const RankedFiles& ranking : rankings) take(ranking.styles, styles, kMapStylesShown);
}

// The five largest code files: from the index, else from the listing's own largest files.
std::vector<MapFileRow> take_largest(IndexConnectionShelf& connections, const fs::path& root,
                                     const fs::path& store_file,
                                     const std::vector<LargestFileEntry>& listed,
                                     const AiFilePolicyRead& policy) {
  std::vector<MapFileRow> rows;
  if (auto indexed = list_largest_indexed_files(connections, root, store_file, kMapLargestAsked); indexed.ok()) {
    for (const LargestIndexedFile& file : *indexed) {
      std::optional<std::uint64_t> lines;
      if (file.line_count >= 0) lines = static_cast<std::uint64_t>(file.line_count);
      rows.push_back(MapFileRow{file.path, lines});
    }
  }
  drop_hidden(rows, policy);
  if (rows.empty()) {
    for (const LargestFileEntry& entry : listed) rows.push_back(MapFileRow{entry.path, entry.line_count});
    drop_hidden(rows, policy);
  }
  std::erase_if(rows, [](const MapFileRow& row) { return row.line_count.value_or(0) == 0; });
  std::stable_sort(rows.begin(), rows.end(), [](const MapFileRow& a, const MapFileRow& b) {
    if (*a.line_count != *b.line_count) return *a.line_count > *b.line_count;
    return a.path < b.path;
  });
  if (rows.size() > kLargestShown) rows.resize(kLargestShown);
  return rows;
}

void collect_recent(const fs::path& root, const std::vector<FileTreeNode>& nodes,
                    const LastEditByUser& last_edit_by_user, std::vector<RecentEditRow>& rows) {
  for (const FileTreeNode& node : nodes) {
    if (node.kind == "file" && node.mtime_ms.value_or(0) != 0 && !node.path.empty()) {
      std::string path = node.path;
      std::replace(path.begin(), path.end(), '\\', '/');
      if (is_map_code_file(path)) {
        if (path.front() != '/') path.insert(path.begin(), '/');
        const bool by_user = last_edit_by_user ? last_edit_by_user(root, path) : true;
        rows.push_back(RecentEditRow{path, node.line_count, *node.mtime_ms, node.size.value_or(0), by_user});
      }
    }
    if (node.children) collect_recent(root, *node.children, last_edit_by_user, rows);
  }
}

std::vector<RecentEditRow> take_recent(const fs::path& root, const std::vector<FileTreeNode>& listing,
                                       const LastEditByUser& last_edit_by_user) {
  std::vector<RecentEditRow> rows;
  collect_recent(root, listing, last_edit_by_user, rows);
  std::stable_sort(rows.begin(), rows.end(), [](const RecentEditRow& a, const RecentEditRow& b) {
    if (a.mtime_ms != b.mtime_ms) return a.mtime_ms > b.mtime_ms;
    return a.size > b.size;
  });
  if (rows.size() > kRecentShown) rows.resize(kRecentShown);
  return rows;
}

std::string last_component(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text).filename().string();
}

}  // namespace

Result<ChatWorkspaceMapInput> prepare_chat_workspace_map(lanes::ChatLaneHost* host,
                                                         std::string_view thread_id,
                                                         const std::optional<std::string>& salience_query) {
  const std::string chat_id = trimmed(thread_id);
  if (chat_id.empty()) return Err("FOLDER TREE mint requires thread_id (lane bind).");
  if (host == nullptr) return Err("Chat lane host missing.");
  const auto binding = lanes::binding_for_chat(host->lanes(), chat_id);
  if (!binding || trim_white_space(binding->main.folder).empty()) {
    return Err("Chat `" + chat_id + "` has no folder bind. Cannot mint FOLDER TREE.");
  }
  const std::string& folder = binding->main.folder;
  std::error_code error;
  if (!fs::is_directory(fs::path(folder), error))
    return Err("Bound folder `" + folder + "` is not a directory.");
  ChatWorkspaceMapInput input;
  input.root = fs::path(folder);
  input.salience_query = salience_query ? trimmed(*salience_query) : std::string();
  input.options.label = last_component(folder);
  input.options.empty_as_tree = true;
  return input;
}

Result<WorkspaceMap> mint_workspace_map(const ports::AppPaths& app, ConcernSnapshotCache& snapshots,
                                        const fs::path& root,
                                        std::string_view primary_query, std::string_view secondary_query,
                                        const WorkspaceMapOptions& options,
                                        const LastEditByUser& last_edit_by_user, AiFilePolicyMemory* policies) {
  auto brain_dir = paths::workspace_brain_dir(app, root);
  if (!brain_dir.ok()) return Err(brain_dir.error());
  const fs::path store_file = *brain_dir / std::string(kIndexStoreFileName);
  auto listed = build_workspace_file_tree(app, root);
  if (!listed.ok()) return Err(listed.error());
  const AiFilePolicyRead policy = load_ai_file_policy(app, root, policies);
  const std::vector<FileTreeNode> listing = without_hidden(std::move(listed->tree), policy);

  MapRenderContext context;
  context.root = root;
  context.absolute_paths = options.absolute_paths;
  WorkspaceMap map;
  map.policy_problem = policy.problem;
  if (listing.empty()) {
    map.workspace_file_tree = render_empty_workspace_map(options.label, options.empty_as_tree, context);
    map.workspace_file_tree_full = map.workspace_file_tree;
    map.folder_tree = map.workspace_file_tree;
    return map;
  }
  const std::uint64_t total_files = count_files(listing);

  MapSections sections;
  take_likely_relevant(snapshots, root, store_file, primary_query, secondary_query, sections.relevant, sections.styles);
  drop_hidden(sections.relevant, policy);
  drop_hidden(sections.styles, policy);
  std::vector<MapFileRow> shown_relevant = sections.relevant;
  if (shown_relevant.size() > kMapRelevantShown) shown_relevant.resize(kMapRelevantShown);
  for (const MapFileRow& row : shown_relevant) {
    std::string path = display_map_path(row.path, root, options.absolute_paths);
    if (!trim_white_space(path).empty()) map.likely_relevant_paths.push_back(std::move(path));
  }
  sections.largest = take_largest(snapshots.connections(), root, store_file, listed->largest_files, policy);
  if (options.include_recent_edits) sections.recent = take_recent(root, listing, last_edit_by_user);

  for (const std::string& path : options.in_context_paths) {
    std::string key = slash_path_key(path);
    if (!key.empty()) context.in_context.insert(std::move(key));
  }
  for (const std::string& path : options.focus_paths) {
    std::string key = parent_dir_key(path);
    if (!key.empty()) context.expanded.insert(std::move(key));
  }
  const std::vector<std::string> folder_tree = render_folder_tree(listing, total_files, context);

  map.workspace_file_tree_full = render_workspace_map(sections, folder_tree, context);
  sections.relevant = std::move(shown_relevant);
  map.workspace_file_tree = render_workspace_map(sections, folder_tree, context);
  map.folder_tree = render_folder_tree_block(folder_tree);
  map.workspace_has_source_files = true;
  return map;
}

const records::RecordDescription<WorkspaceMap>& describe(records::Tag<WorkspaceMap>) {
  using R = WorkspaceMap;
  static const auto description = records::RecordDescription<R>("WorkspaceMap")
                                      .required("workspaceFileTree", &R::workspace_file_tree)
                                      .required("workspaceHasSourceFiles", &R::workspace_has_source_files)
                                      .required("likelyRelevantPaths", &R::likely_relevant_paths);
  return description;
}

}  // namespace quorvex::workspace

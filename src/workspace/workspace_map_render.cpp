#include "workspace/workspace_map_render.h"

#include <algorithm>
#include <functional>

#include "support/text.h"
#include "workspace/ignore_defaults.h"
#include "workspace/workspace_map_paths.h"

namespace quorvex::workspace {
namespace {

std::string frame(std::string_view words) { return "━━━ " + std::string(words) + " ━━━"; }

std::string counted_header(std::string_view name, std::size_t count) {
  return frame(std::string(name) + " (Top " + std::to_string(count) + ")");
}

bool is_folder(const FileTreeNode& node) { return node.kind == "dir" || node.kind == "directory"; }

std::string display(std::string_view path, const MapRenderContext& context) {
  return display_map_path(path, context.root, context.absolute_paths);
}

struct FolderTreeWriter {
  const MapRenderContext& context;
  std::vector<std::string> lines;
  std::set<std::string> listed;

  void folder_line(const FileTreeNode& node) {
    const std::string shown = display(node.path, context);
    lines.push_back(node.file_count ? map_count_line(shown, *node.file_count) : shown);
  }

  // The files directly in a folder, by slash key with letter case ignored.
  void folder_files(const std::vector<FileTreeNode>& entries) {
    std::vector<std::string> keys;
    for (const FileTreeNode& entry : entries) {
      if (is_folder(entry)) continue;
      std::string key = slash_path_key(entry.path);
      if (is_hidden_dot_path(key)) continue;
      keys.push_back(std::move(key));
    }
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
      return ascii_lower(a) < ascii_lower(b);
    });
    for (std::string& shown : collect_display_paths(keys, context.root, context.absolute_paths)) {
      lines.push_back(std::move(shown));
    }
  }

  void folders(const std::vector<FileTreeNode>& entries, int depth) {
    if (depth > 2) return;
    std::vector<std::pair<std::string, const FileTreeNode*>> shown;
    for (const FileTreeNode& entry : entries) {
      if (!is_folder(entry)) continue;
      std::string key = slash_dir_key(entry.path);
      if (is_hidden_dot_path(key)) continue;
      shown.emplace_back(std::move(key), &entry);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return tree_path_less(a.first, b.first); });
    for (const auto& [key, node] : shown) {
      folder_line(*node);
      if (context.expanded.count(key)) {
        folder_files(node->children.value_or(std::vector<FileTreeNode>{}));
        listed.insert(key);
      }
      if (node->children) folders(*node->children, depth + 1);
    }
  }
};

const FileTreeNode* find_folder(const std::vector<FileTreeNode>& entries, const std::string& key) {
  for (const FileTreeNode& entry : entries) {
    if (!is_folder(entry)) continue;
    if (slash_dir_key(entry.path) == key) return &entry;
    if (entry.children) {
      if (const FileTreeNode* found = find_folder(*entry.children, key)) return found;
    }
  }
  return nullptr;
}

}  // namespace

std::string map_count_line(std::string_view path, std::uint64_t count) {
  return std::string(path) + " (" + std::to_string(count) + " file" + (count == 1 ? "" : "s") + ")";
}

std::string render_map_file_line(const MapFileRow& row, const MapRenderContext& context) {
  const std::string shown = display(row.path, context);
  std::string line = shown;
  if (row.line_count.value_or(0) != 0) line += " (Lines: " + std::to_string(*row.line_count) + ")";
  const std::string key = slash_path_key(shown);
  if (!key.empty() && context.in_context.count(key)) line += " (Currently in Context)";
  return line;
}

std::string join_map_lines(const std::vector<std::string>& lines) {
  std::vector<std::string_view> kept;
  for (const std::string& line : lines) {
    if (line.empty() && (kept.empty() || kept.back().empty())) continue;
    kept.push_back(line);
  }
  return trimmed(join_lines(kept));
}

std::vector<std::string> render_folder_tree(const std::vector<FileTreeNode>& listing,
                                            std::uint64_t total_files, const MapRenderContext& context) {
  FolderTreeWriter writer{context, {}, {}};
  writer.lines.push_back(map_count_line(display("/", context), total_files));
  if (context.expanded.count("/")) {
    writer.folder_files(listing);
    writer.listed.insert("/");
  }
  writer.folders(listing, 1);
  std::vector<std::string> remaining = collect_unlisted_dirs(context.expanded, writer.listed);
  std::stable_sort(remaining.begin(), remaining.end(),
                   [](const std::string& a, const std::string& b) { return tree_path_less(a, b); });
  for (const std::string& key : remaining) {
    const FileTreeNode* folder = find_folder(listing, key);
    if (folder == nullptr) continue;
    writer.folder_line(*folder);
    writer.folder_files(folder->children.value_or(std::vector<FileTreeNode>{}));
  }
  return std::move(writer.lines);
}

std::string render_folder_tree_block(const std::vector<std::string>& folder_tree) {
  std::vector<std::string> lines = {std::string(kTreeHeader), std::string(kTreeNote)};
  lines.insert(lines.end(), folder_tree.begin(), folder_tree.end());
  lines.emplace_back(kTreeFooter);
  return join_map_lines(lines);
}

std::string render_workspace_map(const MapSections& sections, const std::vector<std::string>& folder_tree,
                                 const MapRenderContext& context) {
  std::vector<std::string> lines;
  if (!sections.relevant.empty()) {
    lines.emplace_back();
    lines.push_back(counted_header("LIKELY RELEVANT", sections.relevant.size()));
    lines.emplace_back(kRelevantNote);
    for (const MapFileRow& row : sections.relevant) lines.push_back(render_map_file_line(row, context));
    lines.emplace_back(kRelevantFooter);
  }
  if (!sections.styles.empty()) {
    lines.emplace_back();
    lines.push_back(counted_header("LIKELY RELEVANT CSS", sections.styles.size()));
    for (const MapFileRow& row : sections.styles) lines.push_back(render_map_file_line(row, context));
    lines.emplace_back(kStylesFooter);
  }
  if (!sections.largest.empty()) {
    lines.emplace_back();
    lines.push_back(counted_header("LARGEST CODE FILES", kLargestShown));
    for (const MapFileRow& row : sections.largest) lines.push_back(render_map_file_line(row, context));
    lines.emplace_back(kLargestFooter);
  }
  if (!sections.recent.empty()) {
    lines.emplace_back();
    lines.push_back(counted_header("RECENTLY EDITED FILES", kRecentShown));
    lines.emplace_back(kRecentNote);
    for (const RecentEditRow& row : sections.recent) {
      const std::string line = render_map_file_line(MapFileRow{row.path, row.line_count}, context);
      lines.push_back(std::string("(") + (row.edited_by_user ? "U" : "A") + ") " + line);
    }
    lines.emplace_back(kRecentFooter);
  }
  lines.emplace_back();
  lines.emplace_back(kTreeHeader);
  lines.emplace_back(kTreeNote);
  lines.insert(lines.end(), folder_tree.begin(), folder_tree.end());
  lines.emplace_back(kTreeFooter);
  return join_map_lines(lines);
}

std::string render_empty_workspace_map(std::string_view label, bool as_tree,
                                       const MapRenderContext& context) {
  const std::string name = trimmed(label);
  std::vector<std::string> lines;
  lines.emplace_back(kTreeHeader);
  if (as_tree) {
    lines.push_back(name.empty() ? std::string("root:") : "root: " + name);
    lines.push_back(display("/", context));
    lines.emplace_back("  (empty)");
  } else {
    lines.emplace_back();
    lines.push_back(name.empty() ? std::string("The user has opened an empty folder.")
                                 : "The user has opened an empty folder called " + name + ".");
    lines.emplace_back("There is nothing to discover here until you create something new.");
  }
  lines.emplace_back(kTreeFooter);
  return join_lines(lines);
}

}  // namespace quorvex::workspace

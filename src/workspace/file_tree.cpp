#include "workspace/file_tree.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <utility>

#include "paths/brain_paths.h"
#include "paths/own_folders.h"
#include "paths/path_rules.h"
#include "support/text.h"
#include "workspace/ignore_defaults.h"
#include "workspace/workspace_map_paths.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBrainName = ".WorkspaceBrain";
constexpr std::string_view kBrainPath = "/.WorkspaceBrain";
constexpr std::size_t kLargestKeptDuringWalk = 80;
constexpr std::size_t kLargestAnswered = 20;

template <class T>
OrderedJson optional_json(const std::optional<T>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

bool is_brain_node(const FileTreeNode& node) { return node.path == kBrainPath || node.name == kBrainName; }

void sort_largest(std::vector<LargestFileEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const LargestFileEntry& a, const LargestFileEntry& b) {
    const std::uint64_t left = a.line_count.value_or(0);
    const std::uint64_t right = b.line_count.value_or(0);
    if (left != right) return left > right;
    return a.path < b.path;
  });
}

std::optional<std::uint64_t> mtime_millis(const fs::file_time_type& time) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::file_clock::to_sys(time).time_since_epoch());
  if (since_epoch.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(since_epoch.count());
}

std::string entry_name(const fs::directory_entry& entry) {
  return to_valid_utf8(entry.path().filename().string());
}

FileTreeNode folder_node(std::string name, std::string path, std::vector<FileTreeNode> children) {
  FileTreeNode node;
  node.name = std::move(name);
  node.kind = "directory";
  node.path = std::move(path);
  node.file_count = count_tree_files(children);
  node.children = std::move(children);
  return node;
}

FileTreeNode file_node(std::string name, std::string path, const fs::directory_entry& entry) {
  FileTreeNode node;
  node.name = std::move(name);
  node.kind = "file";
  node.path = std::move(path);
  std::error_code error;
  const std::uintmax_t size = entry.file_size(error);
  node.size = error ? 0 : static_cast<std::uint64_t>(size);
  error.clear();
  const fs::file_time_type time = entry.last_write_time(error);
  if (!error) node.mtime_ms = mtime_millis(time);
  return node;
}

}  // namespace

void to_json(OrderedJson& out, const FileTreeNode& node) {
  out = OrderedJson::object();
  out["name"] = node.name;
  out["kind"] = node.kind;
  out["path"] = node.path;
  out["status"] = node.status;
  out["lastModifiedBy"] = optional_json(node.last_modified_by);
  out["lastModifiedAt"] = optional_json(node.last_modified_at);
  out["lineCount"] = optional_json(node.line_count);
  out["fileCount"] = optional_json(node.file_count);
  out["size"] = optional_json(node.size);
  out["mtimeMs"] = optional_json(node.mtime_ms);
  if (node.children) {
    OrderedJson children = OrderedJson::array();
    for (const FileTreeNode& child : *node.children) children.push_back(child);
    out["children"] = std::move(children);
  } else {
    out["children"] = nullptr;
  }
}

void to_json(OrderedJson& out, const LargestFileEntry& entry) {
  out = OrderedJson::object();
  out["path"] = entry.path;
  out["size"] = entry.size;
  if (entry.line_count) out["lineCount"] = *entry.line_count;
}

void to_json(OrderedJson& out, const FileTreeResult& result) {
  out = OrderedJson::object();
  OrderedJson tree = OrderedJson::array();
  for (const FileTreeNode& node : result.tree) tree.push_back(node);
  OrderedJson largest = OrderedJson::array();
  for (const LargestFileEntry& entry : result.largest_files) largest.push_back(entry);
  out["tree"] = std::move(tree);
  out["largestFiles"] = std::move(largest);
  out["rootFileCount"] = result.root_file_count;
}

bool DefaultTreeIgnore::is_ignored(std::string_view relative_path, bool /*is_folder*/) const {
  std::string path = paths::forward_slashes(relative_path);
  const std::size_t first = path.find_first_not_of('/');
  path.erase(0, first == std::string::npos ? path.size() : first);
  const std::size_t slash = path.rfind('/');
  if (path.substr(slash == std::string::npos ? 0 : slash + 1) == ".DS_Store") return true;
  return has_default_ignored_component(path);
}

bool WorkspaceTreeIgnore::is_ignored(std::string_view relative_path, bool is_folder) const {
  return is_ignored_rel_path(ignore_, relative_path, is_folder);
}

bool WorkspaceTreeIgnore::enter_folder(const fs::path& folder, std::string_view relative_path) {
  const std::size_t before = ignore_.levels.size();
  add_gitignore_dir(ignore_, folder, relative_path);
  return ignore_.levels.size() > before;
}

void WorkspaceTreeIgnore::leave_folder() {
  if (ignore_.levels.size() > 1) ignore_.levels.pop_back();
}

void sort_tree_nodes(std::vector<FileTreeNode>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(), [](const FileTreeNode& a, const FileTreeNode& b) {
    const bool a_brain = is_brain_node(a);
    const bool b_brain = is_brain_node(b);
    if (a_brain != b_brain) return a_brain;
    const bool a_folder = a.kind == "directory";
    const bool b_folder = b.kind == "directory";
    if (a_folder != b_folder) return a_folder;
    return ascii_lower(a.name) < ascii_lower(b.name);
  });
}

std::uint64_t count_tree_files(const std::vector<FileTreeNode>& nodes) {
  std::uint64_t count = 0;
  for (const FileTreeNode& node : nodes) count += node.kind == "directory" ? node.file_count.value_or(0) : 1;
  return count;
}

std::optional<std::uint64_t> count_text_lines(const fs::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  std::array<char, 8192> buffer;
  std::uint64_t lines = 0;
  bool in_line = false;  // bytes read since the last line break
  bool bad = false;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream);
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\0') {
        bad = true;
        break;
      }
      if (buffer[i] == '\n') {
        ++lines;
        in_line = false;
      } else {
        in_line = true;
      }
    }
    if (bad || got < buffer.size()) break;
  }
  if (std::ferror(stream)) bad = true;
  std::fclose(stream);
  if (bad) return std::nullopt;
  return lines + (in_line ? 1 : 0);
}

Result<std::vector<FileTreeNode>> walk_workspace_tree(const fs::path& folder, const std::string& prefix,
                                                      TreeIgnore& ignore, const FileTreeRules& rules,
                                                      std::vector<LargestFileEntry>& largest) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return Err(error.message());
  std::vector<FileTreeNode> nodes;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return Err(error.message());
    const fs::directory_entry& entry = *it;
    const std::string name = entry_name(entry);
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    const bool is_link = entry.is_symlink(error);
    if (error) return Err(error.message());
    const bool is_folder = !is_link && entry.is_directory(error);
    if (error) return Err(error.message());
    if (ignore.is_ignored(relative, is_folder)) continue;
    if (is_link) continue;  // links are neither listed nor followed
    const std::string rooted = "/" + relative;
    if (is_folder && std::find(rules.withheld.begin(), rules.withheld.end(), rooted) != rules.withheld.end()) continue;
    if (is_folder) {
      const bool added = ignore.enter_folder(entry.path(), relative);
      auto children = walk_workspace_tree(entry.path(), relative, ignore, rules, largest);
      if (added) ignore.leave_folder();
      if (!children.ok()) return Err(children.error());
      nodes.push_back(folder_node(name, rooted, std::move(children).value()));
      continue;
    }
    FileTreeNode node = file_node(name, rooted, entry);
    const bool source = rules.is_source ? rules.is_source(rooted) : is_map_code_file(rooted);
    if (source) {
      node.line_count = count_text_lines(entry.path());
      if (node.line_count.value_or(0) > 0) {
        largest.push_back(LargestFileEntry{rooted, node.size.value_or(0), node.line_count});
        if (largest.size() > kLargestKeptDuringWalk) {
          sort_largest(largest);
          largest.resize(kLargestKeptDuringWalk);
        }
      }
    }
    nodes.push_back(std::move(node));
  }
  if (error) return Err(error.message());
  sort_tree_nodes(nodes);
  return nodes;
}

FileTreeNode list_brain_folder(const fs::path& folder, const std::string& rooted_path,
                               const std::string& name) {
  std::vector<FileTreeNode> nodes;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (!error) {
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      std::error_code entry_error;
      const fs::directory_entry& entry = *it;
      if (entry.is_symlink(entry_error) || entry_error) continue;
      const std::string child_name = entry_name(entry);
      const std::string child_path = rooted_path + "/" + child_name;
      if (entry.is_directory(entry_error)) {
        nodes.push_back(list_brain_folder(entry.path(), child_path, child_name));
      } else if (!entry_error) {
        nodes.push_back(file_node(child_name, child_path, entry));
      }
    }
  }
  sort_tree_nodes(nodes);
  return folder_node(name, rooted_path, std::move(nodes));
}

Result<FileTreeResult> build_workspace_file_tree(const ports::AppPaths& app, const fs::path& root,
                                                 const FileTreeRules& given_rules) {
  // The application's own folders are never listed, whatever folder this is.
  FileTreeRules rules = given_rules;
  for (std::string& own : paths::own_folders_below(app, root)) rules.withheld.push_back(std::move(own));
  const bool withheld_whole = std::find(rules.withheld.begin(), rules.withheld.end(), "/") != rules.withheld.end();
  FileTreeResult result;
  std::vector<LargestFileEntry> largest;
  if (!withheld_whole) {
    std::unique_ptr<TreeIgnore> ignore;
    if (rules.load_ignore) ignore = rules.load_ignore(root);
    if (!ignore) ignore = std::make_unique<WorkspaceTreeIgnore>(load_workspace_ignore(root));
    auto walked = walk_workspace_tree(root, "", *ignore, rules, largest);
    if (!walked.ok()) return Err(walked.error());
    result.tree = std::move(walked).value();
  }
  if (auto brain_dir = paths::workspace_brain_data_dir(app, root); brain_dir.ok()) {
    std::vector<FileTreeNode> brain_nodes;
    for (const char* name : {"skills", "memories"}) {
      std::error_code error;
      if (fs::is_directory(*brain_dir / name, error)) {
        brain_nodes.push_back(
            list_brain_folder(*brain_dir / name, std::string(kBrainPath) + "/" + name, name));
      }
    }
    if (!brain_nodes.empty()) {
      sort_tree_nodes(brain_nodes);
      result.tree.push_back(
          folder_node(std::string(kBrainName), std::string(kBrainPath), std::move(brain_nodes)));
      sort_tree_nodes(result.tree);
    }
  }
  result.root_file_count = count_tree_files(result.tree);

  std::erase_if(largest, [](const LargestFileEntry& entry) { return entry.line_count.value_or(0) == 0; });
  sort_largest(largest);
  if (largest.size() > kLargestAnswered) largest.resize(kLargestAnswered);
  result.largest_files = std::move(largest);
  return result;
}

}  // namespace quorvex::workspace

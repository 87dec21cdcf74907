#pragma once
// The workspace as a tree of folders and files for the window, read from disk
// in one pass under the workspace's ignore rules: sizes, modification times,
// line counts of source files, the largest source files, and the workspace's
// skills and memories (kept in its brain data folder) as the virtual folder
// "/.WorkspaceBrain".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ports/app_paths.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {

struct FileTreeNode {
  std::string name;
  std::string kind;  // "file" or "directory"
  std::string path;  // rooted: "/" + the workspace-relative path
  std::string status = "unmodified";                   // or "added", "modified", "deleted"
  std::optional<std::string> last_modified_by;        // "human" or "bot"
  std::optional<std::string> last_modified_at;
  std::optional<std::uint64_t> line_count;            // source files only
  std::optional<std::uint64_t> file_count;            // folders only: files below, at any depth
  std::optional<std::uint64_t> size;                  // files only
  std::optional<std::uint64_t> mtime_ms;              // files only; none before 1970
  std::optional<std::vector<FileTreeNode>> children;  // folders only
};

struct LargestFileEntry {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> line_count;
};

struct FileTreeResult {
  std::vector<FileTreeNode> tree;
  std::vector<LargestFileEntry> largest_files;
  std::uint64_t root_file_count = 0;
};

// Compact JSON forms with every key in the order above; absent values are null,
// except a largest-file entry, which leaves out an absent line count.
void to_json(OrderedJson& out, const FileTreeNode& node);
void to_json(OrderedJson& out, const LargestFileEntry& entry);
void to_json(OrderedJson& out, const FileTreeResult& result);

// The same forms described, for the page's types and readers of the tree answers
// (a node's children are nodes, to any depth).
const records::RecordDescription<FileTreeNode>& describe(records::Tag<FileTreeNode>);
const records::RecordDescription<LargestFileEntry>& describe(records::Tag<LargestFileEntry>);
const records::RecordDescription<FileTreeResult>& describe(records::Tag<FileTreeResult>);

// The ignore rules of one walk. Rules a folder brings (its ".gitignore") are
// added when the walk enters it and removed when it leaves.
class TreeIgnore {
 public:
  virtual ~TreeIgnore() = default;
  virtual bool is_ignored(std::string_view relative_path, bool is_folder) const = 0;
  // Adds the folder's own rules; true when it had any.
  virtual bool enter_folder(const std::filesystem::path& folder, std::string_view relative_path) = 0;
  // Removes the rules added by the last enter_folder that returned true.
  virtual void leave_folder() = 0;
};

// The built-in rules only: ".DS_Store" and the default ignored names.
class DefaultTreeIgnore : public TreeIgnore {
 public:
  bool is_ignored(std::string_view relative_path, bool is_folder) const override;
  bool enter_folder(const std::filesystem::path&, std::string_view) override { return false; }
  void leave_folder() override {}
};

// The workspace's rules: built-in names, the root's ".gitignore" and exclude
// file, and the ".gitignore" of each folder while the walk is inside it.
class WorkspaceTreeIgnore : public TreeIgnore {
 public:
  explicit WorkspaceTreeIgnore(WorkspaceIgnore ignore) : ignore_(std::move(ignore)) {}
  bool is_ignored(std::string_view relative_path, bool is_folder) const override;
  bool enter_folder(const std::filesystem::path& folder, std::string_view relative_path) override;
  void leave_folder() override;

 private:
  WorkspaceIgnore ignore_;
};

struct FileTreeRules {
  // The ignore rules of a workspace root; WorkspaceTreeIgnore of load_workspace_ignore when empty.
  std::function<std::unique_ptr<TreeIgnore>(const std::filesystem::path& root)> load_ignore;
  // Whether a rooted path names a source file (its lines are counted); is_map_code_file when empty.
  std::function<bool(std::string_view rooted_path)> is_source;
  // Rooted paths of folders that are never listed ("/" lists nothing at all).
  std::vector<std::string> withheld;
};

// Node order: "/.WorkspaceBrain" first, folders before files, then names
// lower-cased and compared by bytes; equal nodes keep their order.
void sort_tree_nodes(std::vector<FileTreeNode>& nodes);

// Files in the nodes: 1 per file, a folder's file count per folder.
std::uint64_t count_tree_files(const std::vector<FileTreeNode>& nodes);

// Lines of a file read through an 8 KiB buffer; none when it cannot be read
// or a line holds a zero byte. A last line without a line break counts.
std::optional<std::uint64_t> count_text_lines(const std::filesystem::path& file);

// The sorted nodes of one folder, recursively; appends source files to
// `largest` (kept at 80 entries at most). Fails with the system's error text
// when this folder or one below it cannot be listed.
Result<std::vector<FileTreeNode>> walk_workspace_tree(const std::filesystem::path& folder,
                                                      const std::string& prefix, TreeIgnore& ignore,
                                                      const FileTreeRules& rules,
                                                      std::vector<LargestFileEntry>& largest);

// The folder node of a skills or memories folder: no ignore rules, no line
// counts, never fails (an unreadable folder is empty).
FileTreeNode list_brain_folder(const std::filesystem::path& folder, const std::string& rooted_path,
                               const std::string& name);

Result<FileTreeResult> build_workspace_file_tree(const ports::AppPaths& app, const std::filesystem::path& root,
                                                 const FileTreeRules& rules = {});

}  // namespace quorvex::workspace

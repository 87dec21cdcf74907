#include "workspace/file_mutations.h"

#include "records/codec.h"
#include "workspace/desktop_fs_change.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "paths/brain_paths.h"
#include "paths/descriptor_file_ops.h"
#include "paths/file_text.h"
#include "paths/jailed_folder.h"
#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/diag.h"
#include "support/files.h"
#include "support/line_diff.h"
#include "support/private_files.h"
#include "support/text.h"
#include "workspace/desktop_fs_change.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

void note(const WorkspaceChangeHooks& hooks, const fs::path& root) {
  if (hooks.note_write) hooks.note_write(root);
}

Status reindex(const WorkspaceChangeHooks& hooks, const fs::path& root, const fs::path& store,
               const paths::RootedPath& path, bool apply_ignore_rules) {
  if (!hooks.reindex_path) return {};
  return hooks.reindex_path(root, store, path, apply_ignore_rules);
}

void log_reindex_failure(std::string_view what, std::string_view path, std::string_view error) {
  diag::line(diag::kWorkspaceBlocks, "reindex after " + std::string(what) + " failed for " +
                                         std::string(path) + ": " + std::string(error));
}

std::string os_error(int error) { return std::strerror(error); }

// True when the folder open as `folder` has an entry `name` (a link counts, not followed).
bool has_entry(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The folder of `path` opened as a jail and the parent of its last component beneath it.
struct OpenedParent {
  std::optional<paths::JailedFolder> jail;
  paths::ParentBeneath parent;
};
Result<OpenedParent> open_parent_of(const paths::ConfinedPath& path, bool make_missing) {
  auto jail = paths::JailedFolder::open(path.folder, path.lookup);
  if (!jail.ok()) return Err(jail);
  paths::ParentBeneath parent = jail->open_parent(path.relative, make_missing);
  if (!parent.ok()) return paths::beneath_error(parent.error);
  return OpenedParent{std::move(jail).value(), std::move(parent)};
}

// Renames `from` to `to` in the opened folders, never over an existing entry; across file
// systems the entry is copied and the source removed. 0 on success, else the errno value.
int move_entry(const paths::ParentBeneath& from, const paths::ParentBeneath& to) {
  const char* from_name = from.name.c_str();
  const char* to_name = to.name.c_str();
  if (::renameat2(from.folder.get(), from_name, to.folder.get(), to_name, RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error == EINVAL && !has_entry(to.folder.get(), to.name)) {
    // A file system without RENAME_NOREPLACE (a folder moved into itself fails again below).
    if (::renameat(from.folder.get(), from_name, to.folder.get(), to_name) == 0) return 0;
    error = errno;
  }
  if (error != EXDEV) return error;
  if (const int copied = paths::copy_entry_at(from.folder.get(), from.name, to.folder.get(), to.name)) return copied;
  return paths::remove_entry_at(from.folder.get(), from.name);
}

// The folders above the last component of `relative` that are missing in the jail, nearest the
// file first, rooted ("/a/b"). Once one is missing every folder below it is too.
std::vector<std::string> missing_folders(const paths::JailedFolder& jail, const fs::path& relative) {
  std::vector<fs::path> folders;
  for (fs::path folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    folders.push_back(folder);
  }
  std::vector<std::string> missing;
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    if (missing.empty()) {
      const paths::ParentBeneath parent = jail.open_parent(*folder, false);
      if (parent.ok() && has_entry(parent.folder.get(), parent.name)) continue;
    }
    missing.push_back("/" + folder->generic_string());
  }
  std::reverse(missing.begin(), missing.end());
  return missing;
}

}  // namespace

void to_json(OrderedJson& out, const DiffStats& stats) {
  out = OrderedJson::object();
  out["added"] = stats.added;
  out["removed"] = stats.removed;
}

Result<fs::path> index_store_file(const ports::AppPaths& app, const fs::path& root) {
  auto brain_dir = paths::workspace_brain_dir(app, root);
  if (!brain_dir.ok()) return Err(brain_dir.error());
  return *brain_dir / paths::kIndexStoreFileName;
}

const records::RecordDescription<FileReadResult>& describe(records::Tag<FileReadResult>) {
  using R = FileReadResult;
  static const auto description = records::RecordDescription<R>("FileReadResult")
                                      .required("path", &R::path)
                                      .optional("content", &R::content)
                                      .optional("error", &R::error);
  return description;
}

void to_json(OrderedJson& out, const FileReadResult& result) {
  out = OrderedJson::object();
  out["path"] = result.path;
  out["content"] = result.content ? OrderedJson(*result.content) : OrderedJson(nullptr);
  out["error"] = result.error ? OrderedJson(*result.error) : OrderedJson(nullptr);
}

std::vector<FileReadResult> read_target_texts(const std::vector<ReadTarget>& targets) {
  std::vector<FileReadResult> results;
  results.reserve(targets.size());
  for (const ReadTarget& target : targets) {
    auto text = paths::read_utf8_file(target.target);
    FileReadResult result{target.rendered_path, std::nullopt, std::nullopt};
    if (text.ok()) {
      result.content = std::move(text).value();
    } else {
      result.error = text.error();
    }
    results.push_back(std::move(result));
  }
  return results;
}

const records::RecordDescription<WriteFileResult>& describe(records::Tag<WriteFileResult>) {
  using R = WriteFileResult;
  static const auto description = records::RecordDescription<R>("WriteFileResult")
                                      .required("diffStats", &R::diff_stats)
                                      .required("beforeContent", &R::before_content)
                                      .required("existed", &R::existed)
                                      .required("bytesWritten", &R::bytes_written)
                                      .optional("reindexError", &R::reindex_error);
  return description;
}

void to_json(OrderedJson& out, const WriteFileResult& result) {
  out = OrderedJson::object();
  out["diffStats"] = result.diff_stats;
  out["beforeContent"] = result.before_content;
  out["existed"] = result.existed;
  out["bytesWritten"] = result.bytes_written;
  if (result.reindex_error) out["reindexError"] = *result.reindex_error;
}

Result<WriteFileResult> write_workspace_file(const ports::AppPaths& app, const WriteFileRequest& request,
                                             const WorkspaceChangeHooks& hooks) {
  if (request.target.relative.empty()) return Err(std::string(kWriteRootError));
  auto store = index_store_file(app, request.root);
  if (!store.ok()) return Err(store.error());

  auto jail = paths::JailedFolder::open(request.target.folder, request.target.lookup);
  if (!jail.ok()) return Err(jail);
  WriteFileResult result;
  result.created_folders = missing_folders(*jail, request.target.relative);
  auto opened = open_parent_of(request.target, true);
  if (!opened.ok()) return Err(opened.error());
  const paths::ParentBeneath& parent = opened->parent;
  result.existed = has_entry(parent.folder.get(), parent.name);
  if (result.existed) {
    auto before = paths::read_utf8_file_beneath(*opened->jail, request.target);
    if (before.ok()) result.before_content = std::move(before).value();
  }
  // A file of the application's data folder (the workspace's skills and memories) is the user's
  // alone; one of the workspace keeps its mode, or the umask's for a new one.
  const std::optional<fs::perms> mode =
      !app.data.empty() && paths::path_is_within(app.data, request.target.folder) ? std::optional(kPrivateFileMode)
                                                                                   : std::nullopt;
  // The write is recorded before it is made: the folder watcher may report it (and ask whether the
  // app made it) the moment the file is renamed into place.
  const std::optional<EditWriterKind> writer =
      request.source ? parse_edit_writer_kind(*request.source) : std::nullopt;
  if (writer && hooks.record_edit) hooks.record_edit(request.root, request.path, *writer);
  if (Status written = write_file_atomic_at(parent.folder.get(), parent.name, request.content, mode);
      !written.ok()) {
    return Err(written.error());
  }
  const support::ChangedLines counts = support::count_changed_lines(result.before_content, request.content);
  result.diff_stats = DiffStats{counts.added, counts.removed};
  result.bytes_written = request.content.size();

  if (!result.existed) note(hooks, request.root);
  if (Status indexed = reindex(hooks, request.root, *store, request.path, false); !indexed.ok()) {
    log_reindex_failure("write", request.path_text, indexed.error());
    result.reindex_error = indexed.error();
  }
  return result;
}

DesktopFsChange agent_write_change(const WriteFileRequest& request, const WriteFileResult& result) {
  std::error_code error;
  fs::path root = fs::canonical(request.root, error);
  if (error) root = request.root;
  std::string relative = paths::forward_slashes(request.path_text);
  relative.erase(0, relative.find_first_not_of('/') == std::string::npos ? relative.size()
                                                                         : relative.find_first_not_of('/'));
  DesktopFsChange change;
  change.root_path = root.string();
  change.action = result.existed ? "change" : "add";
  change.path = "/" + relative;
  change.source = "bot";
  change.diff_stats = result.diff_stats;
  change.before_content = result.before_content;
  change.content = request.content;
  change.created_folders = result.created_folders;
  return change;
}

Status create_workspace_folder(const fs::path& root, const paths::ConfinedPath& target,
                               const WorkspaceChangeHooks& hooks) {
  auto jail = paths::JailedFolder::open(target.folder, target.lookup);
  if (!jail.ok()) return Err(jail.error());
  if (const int error = jail->make_folders(target.relative)) return Err(paths::beneath_error_text(error));
  note(hooks, root);
  return {};
}

Result<bool> remove_empty_workspace_folder(const fs::path& root, const paths::ConfinedPath& target,
                                           const WorkspaceChangeHooks& hooks) {
  if (target.relative.empty() || names_folder_root(target.folder, target.joined())) {
    return Err(std::string(kDeleteRootError));
  }
  auto opened = open_parent_of(target, false);
  if (!opened.ok()) {
    if (opened.error_kind() == ErrorKind::kNotFound) return false;
    return Err(opened.error());
  }
  // The system removes a folder this way only while it is empty, so nothing put in it meanwhile goes.
  if (::unlinkat(opened->parent.folder.get(), opened->parent.name.c_str(), AT_REMOVEDIR) != 0) {
    const int error = errno;
    if (error == ENOTEMPTY || error == EEXIST || error == ENOENT || error == ENOTDIR) return false;
    return Err(os_error(error));
  }
  note(hooks, root);
  return true;
}

bool names_folder_root(const fs::path& root, const fs::path& target) {
  const fs::path root_normal = paths::normalize_path_lexically(fs::absolute(root));
  const fs::path target_normal = paths::normalize_path_lexically(fs::absolute(target));
  if (root_normal == target_normal) return true;
  const auto real_root = paths::resolve_real_path(root_normal);
  // The target's own last component is not followed: a link to the folder is only a link.
  std::optional<fs::path> real_target;
  if (target_normal.has_filename() && target_normal.has_parent_path()) {
    if (auto parent = paths::resolve_real_path(target_normal.parent_path())) {
      real_target = *parent / target_normal.filename();
    }
  } else {
    real_target = paths::resolve_real_path(target_normal);
  }
  return real_root && real_target && *real_root == *real_target;
}

const records::RecordDescription<PathChangeResult>& describe(records::Tag<PathChangeResult>) {
  using R = PathChangeResult;
  static const auto description =
      records::RecordDescription<R>("PathChangeResult").optional("reindexError", &R::reindex_error);
  return description;
}

void to_json(OrderedJson& out, const PathChangeResult& result) {
  if (!result.reindex_error) {
    out = nullptr;
    return;
  }
  out = OrderedJson::object();
  out["reindexError"] = *result.reindex_error;
}

namespace {

void add_reindex_error(PathChangeResult& result, const std::string& error) {
  result.reindex_error = result.reindex_error ? *result.reindex_error + "\n" + error : error;
}

}  // namespace

Result<PathChangeResult> delete_workspace_path(const fs::path& root, const paths::ConfinedPath& target,
                                               const paths::RootedPath& path, const fs::path& store,
                                               const WorkspaceChangeHooks& hooks) {
  if (target.relative.empty() || names_folder_root(target.folder, target.joined())) {
    return Err(std::string(kDeleteRootError));
  }
  auto opened = open_parent_of(target, false);
  if (!opened.ok()) return Err(opened.error());
  // Removed through the parent's descriptor; a link is removed as a link, never followed.
  if (const int error = paths::remove_entry_at(opened->parent.folder.get(), opened->parent.name)) {
    return Err(os_error(error));
  }
  note(hooks, root);
  PathChangeResult result;
  if (Status indexed = reindex(hooks, root, store, path, true); !indexed.ok()) {
    log_reindex_failure("delete", path.text(), indexed.error());
    add_reindex_error(result, indexed.error());
  }
  return result;
}

Result<MovePlan> plan_move(std::string_view from_text, std::string_view to_text) {
  if (from_text == to_text) return MovePlan::Nothing;
  if (from_text == "/") return Err(std::string(kMoveRootError));
  if (to_text == "/" || to_text.substr(0, from_text.size() + 1) == std::string(from_text) + "/") {
    return Err("Cannot move a path into itself.");
  }
  return MovePlan::Move;
}

Result<PathChangeResult> move_workspace_path(const MoveRequest& request, const WorkspaceChangeHooks& hooks) {
  const paths::ConfinedPath& from = request.from_target;
  const paths::ConfinedPath& to = request.to_target;
  if (from.relative.empty() || names_folder_root(from.folder, from.joined())) {
    return Err(std::string(kMoveRootError));
  }
  const std::string exists_error = "A file or folder already exists at " + request.to_text + ".";
  if (to.relative.empty()) return Err(exists_error);

  auto source = open_parent_of(from, false);
  if (!source.ok()) {
    const bool missing = source.error_kind() == ErrorKind::kNotFound;
    return missing ? Err("Source path was not found: " + request.from_text) : Err(source);
  }
  if (!has_entry(source->parent.folder.get(), source->parent.name)) {
    return Err("Source path was not found: " + request.from_text);
  }
  auto destination = open_parent_of(to, true);
  if (!destination.ok()) return Err(destination.error());
  if (has_entry(destination->parent.folder.get(), destination->parent.name)) return Err(exists_error);
  if (const int error = move_entry(source->parent, destination->parent)) {
    if (error == EEXIST) return Err(exists_error);
    return Err(os_error(error));
  }

  const bool same_root = request.from_root == request.to_root;
  note(hooks, request.from_root);
  if (!same_root) note(hooks, request.to_root);

  Status moved;
  if (same_root) {
    if (hooks.move_in_index)
      moved = hooks.move_in_index(request.from_root, request.from_store, request.from_path, request.to_path);
  } else if (hooks.remove_from_index) {
    moved = hooks.remove_from_index(request.from_root, request.from_store, request.from_path);
  }
  PathChangeResult result;
  if (!moved.ok()) {
    log_reindex_failure("move", request.from_text, moved.error());
    add_reindex_error(result, moved.error());
  }
  if (!same_root) {
    if (Status indexed = reindex(hooks, request.to_root, request.to_store, request.to_path, false);
        !indexed.ok()) {
      log_reindex_failure("move", request.to_text, indexed.error());
      add_reindex_error(result, indexed.error());
    }
  }
  return result;
}

Result<std::string> list_directory(const paths::ConfinedPath& folder, const std::vector<std::string>& left_out) {
  auto jail = paths::JailedFolder::open(folder.folder, folder.lookup);
  if (!jail.ok()) return Err(jail.error());
  paths::OpenedBeneath opened = jail->open_entry(folder.relative, O_RDONLY | O_DIRECTORY);
  if (!opened.ok()) return Err(paths::beneath_error_text(opened.error));
  auto entries = paths::read_folder_entries(std::move(opened.fd));
  if (!entries.ok()) return Err(entries.error());
  std::vector<std::string> lines;
  for (const paths::FolderEntry& entry : *entries) {
    if (entry.is_folder && std::find(left_out.begin(), left_out.end(), entry.name) != left_out.end()) continue;
    // A link to a folder is listed as a file: it is not followed.
    lines.push_back((entry.is_folder ? "dir: " : "file: ") + to_valid_utf8(entry.name));
  }
  std::sort(lines.begin(), lines.end());
  return join_lines(lines);
}

}  // namespace quorvex::workspace

#include "workspace/file_mutations.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "brain/brain_paths.h"
#include "support/diag.h"
#include "support/files.h"
#include "support/text.h"
#include "system/copy_dir.h"
#include "system/line_diff.h"
#include "workspace/path_jail.h"
#include "workspace/path_rules.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

void note(const WorkspaceChangeHooks& hooks, const fs::path& root) {
  if (hooks.note_write) hooks.note_write(root);
}

Status reindex(const WorkspaceChangeHooks& hooks, const fs::path& root, const fs::path& store,
               std::string_view relative_path, bool apply_ignore_rules) {
  if (!hooks.reindex_path) return {};
  return hooks.reindex_path(root, store, relative_path, apply_ignore_rules);
}

void log_reindex_failure(std::string_view what, std::string_view path, std::string_view error) {
  diag::line(diag::kWorkspaceBlocks, "reindex after " + std::string(what) + " failed for " +
                                         std::string(path) + ": " + std::string(error));
}

bool exists_no_follow(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

std::optional<EditWriterKind> parse_edit_writer_kind(std::string_view source) {
  const std::string kind = ascii_lower(trim_white_space(source));
  if (kind == "a" || kind == "bot" || kind == "agent" || kind == "browser-command")
    return EditWriterKind::Agent;
  if (kind == "u" || kind == "user" || kind == "human" || kind == "github") return EditWriterKind::Human;
  return std::nullopt;
}

void to_json(OrderedJson& out, const DiffStats& stats) {
  out = OrderedJson::object();
  out["added"] = stats.added;
  out["removed"] = stats.removed;
}

Result<std::string> read_utf8_file(const fs::path& file) {
  std::error_code error;
  if (fs::is_directory(file, error)) return Err(std::make_error_code(std::errc::is_a_directory).message());
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int code = errno != 0 ? errno : ENOENT;
    return Err(std::error_code(code, std::generic_category()).message());
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Err(std::make_error_code(std::errc::io_error).message());
  if (!is_valid_utf8(bytes)) return Err("stream did not contain valid UTF-8");
  return bytes;
}

std::string read_utf8_file_or_empty(const fs::path& file) {
  auto text = read_utf8_file(file);
  return text.ok() ? std::move(text).value() : std::string();
}

Result<fs::path> index_store_file(const fs::path& root) {
  auto brain_dir = brain::workspace_brain_dir(root);
  if (!brain_dir.ok()) return Err(brain_dir.error());
  return *brain_dir / kIndexStoreFileName;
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
    auto text = read_utf8_file(target.target);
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

void to_json(OrderedJson& out, const WriteFileResult& result) {
  out = OrderedJson::object();
  out["diffStats"] = result.diff_stats;
  out["beforeContent"] = result.before_content;
  out["existed"] = result.existed;
  out["bytesWritten"] = result.bytes_written;
}

Result<WriteFileResult> write_workspace_file(const WriteFileRequest& request,
                                             const WorkspaceChangeHooks& hooks) {
  auto store = index_store_file(request.root);
  if (!store.ok()) return Err(store.error());

  WriteFileResult result;
  result.existed = exists_no_follow(request.target);
  result.before_content = read_utf8_file_or_empty(request.target);

  std::error_code error;
  const fs::path parent = request.target.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, error);
    if (error) return Err(error.message());
  }
  if (Status written = write_file_atomic(request.target, request.content); !written.ok()) {
    return Err(written.error());
  }
  const system::ChangedLines counts = system::count_changed_lines(result.before_content, request.content);
  result.diff_stats = DiffStats{counts.added, counts.removed};
  result.bytes_written = request.content.size();

  const std::optional<EditWriterKind> writer =
      request.source ? parse_edit_writer_kind(*request.source) : std::nullopt;
  if (writer && hooks.record_edit) hooks.record_edit(request.root, request.path_text, *writer);
  if (!result.existed) note(hooks, request.root);
  if (Status indexed = reindex(hooks, request.root, *store, request.path_text, false); !indexed.ok()) {
    return Err(indexed.error());
  }
  return result;
}

OrderedJson agent_write_change_payload(const WriteFileRequest& request, const WriteFileResult& result) {
  std::error_code error;
  fs::path root = fs::canonical(request.root, error);
  if (error) root = request.root;
  std::string relative = forward_slashes(request.path_text);
  relative.erase(0, relative.find_first_not_of('/') == std::string::npos ? relative.size()
                                                                         : relative.find_first_not_of('/'));
  OrderedJson payload = OrderedJson::object();
  payload["rootPath"] = root.string();
  payload["action"] = result.existed ? "change" : "add";
  payload["path"] = "/" + relative;
  payload["source"] = "bot";
  payload["oldPath"] = nullptr;
  payload["newPath"] = nullptr;
  payload["diffStats"] = result.diff_stats;
  payload["beforeContent"] = result.before_content;
  payload["content"] = request.content;
  return payload;
}

Status create_workspace_folder(const fs::path& root, const fs::path& target,
                               const WorkspaceChangeHooks& hooks) {
  std::error_code error;
  fs::create_directories(target, error);
  if (error) return Err(error.message());
  if (!fs::is_directory(target, error)) return Err(std::make_error_code(std::errc::file_exists).message());
  note(hooks, root);
  return {};
}

bool names_folder_root(const fs::path& root, const fs::path& target) {
  const fs::path root_normal = normalize_path_lexically(fs::absolute(root));
  const fs::path target_normal = normalize_path_lexically(fs::absolute(target));
  if (root_normal == target_normal) return true;
  const auto real_root = resolve_real_path(root_normal);
  // The target's own last component is not followed: a link to the folder is only a link.
  std::optional<fs::path> real_target;
  if (target_normal.has_filename() && target_normal.has_parent_path()) {
    if (auto parent = resolve_real_path(target_normal.parent_path())) {
      real_target = *parent / target_normal.filename();
    }
  } else {
    real_target = resolve_real_path(target_normal);
  }
  return real_root && real_target && *real_root == *real_target;
}

Status delete_workspace_path(const fs::path& root, const fs::path& target, std::string_view path_text,
                             const fs::path& store, const WorkspaceChangeHooks& hooks) {
  if (names_folder_root(root, target)) return Err(std::string(kDeleteRootError));
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (error || status.type() == fs::file_type::not_found) {
    return Err((error ? error : std::make_error_code(std::errc::no_such_file_or_directory)).message());
  }
  // remove_all removes links as links; a link to a folder is one entry, never followed.
  if (status.type() == fs::file_type::directory) {
    fs::remove_all(target, error);
  } else {
    fs::remove(target, error);
  }
  if (error) return Err(error.message());
  note(hooks, root);
  if (Status indexed = reindex(hooks, root, store, path_text, true); !indexed.ok()) {
    log_reindex_failure("delete", path_text, indexed.error());
  }
  return {};
}

Result<MovePlan> plan_move(std::string_view from_text, std::string_view to_text) {
  if (from_text == to_text) return MovePlan::Nothing;
  if (from_text == "/") return Err(std::string(kMoveRootError));
  if (to_text == "/" || to_text.substr(0, from_text.size() + 1) == std::string(from_text) + "/") {
    return Err("Cannot move a path into itself.");
  }
  return MovePlan::Move;
}

Status move_workspace_path(const MoveRequest& request, const WorkspaceChangeHooks& hooks) {
  if (names_folder_root(request.from_root, request.from_target)) return Err(std::string(kMoveRootError));
  if (!exists_no_follow(request.from_target)) return Err("Source path was not found: " + request.from_text);
  if (exists_no_follow(request.to_target)) {
    return Err("A file or folder already exists at " + request.to_text + ".");
  }
  std::error_code error;
  const fs::path parent = request.to_target.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, error);
    if (error) return Err(error.message());
  }
  fs::rename(request.from_target, request.to_target, error);
  if (error) {
    const std::string rename_error = error.message();
    error.clear();
    const fs::file_status status = fs::symlink_status(request.from_target, error);
    if (error) return Err(error.message());
    if (status.type() == fs::file_type::directory) {
      if (Status copied = system::copy_dir_recursive(request.from_target, request.to_target); !copied.ok())
        return copied;
      fs::remove_all(request.from_target, error);
      if (error) return Err(error.message());
    } else {
      fs::copy_file(request.from_target, request.to_target, error);
      if (error) return Err("Move failed (" + rename_error + "); copy fallback failed: " + error.message());
      fs::remove(request.from_target, error);
      if (error) return Err(error.message());
    }
  }

  const bool same_root = request.from_root == request.to_root;
  note(hooks, request.from_root);
  if (!same_root) note(hooks, request.to_root);

  Status moved;
  if (hooks.remove_from_index)
    moved = hooks.remove_from_index(request.from_root, request.from_store, request.from_text);
  if (moved.ok() && same_root)
    moved = reindex(hooks, request.to_root, request.to_store, request.to_text, false);
  if (!moved.ok()) log_reindex_failure("move", request.from_text, moved.error());
  if (!same_root) {
    if (Status indexed = reindex(hooks, request.to_root, request.to_store, request.to_text, false);
        !indexed.ok()) {
      log_reindex_failure("move", request.to_text, indexed.error());
    }
  }
  return {};
}

Result<std::string> list_directory(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return Err(error.message());
  std::vector<std::string> lines;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return Err(error.message());
    // A link to a folder is listed as a file: symlink_status does not follow it.
    const fs::file_status status = it->symlink_status(error);
    if (error) return Err(error.message());
    const char* kind = status.type() == fs::file_type::directory ? "dir: " : "file: ";
    lines.push_back(kind + to_valid_utf8(it->path().filename().string()));
  }
  if (error) return Err(error.message());
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace quorvex::workspace

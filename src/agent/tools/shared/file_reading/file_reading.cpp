#include "agent/tools/shared/file_reading/file_reading.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "paths/descriptor_file_ops.h"
#include "paths/jailed_folder.h"
#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/text.h"
#include "agent/tools/shared/file_reading/reading_records.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_lookups.h"
#include "workspace/index_paths.h"
#include "workspace/index_store.h"
#include "workspace/locked_index_jobs.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

Err escape() { return Err(std::string(paths::kPathEscapeError)); }

// The requested path confined to the root: a host path must lie in the root once "." and ".." are
// applied; any other path is relative to the root and may not hold "..". Either way its real
// location (links followed) must stay in the root.
Result<paths::ConfinedPath> confine_requested_path(const fs::path& root, const std::string& text) {
  if (workspace::looks_like_host_absolute_path(root, text)) {
    auto lexical = paths::confine_lexically(root, fs::path(text));
    if (!lexical) return escape();
    return paths::confine_beneath(root, lexical->relative.generic_string());
  }
  return paths::confine_beneath(root, text);
}

std::optional<workspace::FileLookupRow> row_or_none(Result<std::optional<workspace::FileLookupRow>> found) {
  if (!found.ok()) return std::nullopt;
  return std::move(found).value();
}

std::optional<workspace::FileLookupRow> lookup_row(const fs::path& index_path, const fs::path& root,
                                                   std::string_view prompt_path, std::string_view slash_path,
                                                   std::optional<std::string>& open_error) {
  auto db = workspace::open_workspace_blocks_db(index_path);
  if (!db.ok()) {
    open_error = db.error();
    return std::nullopt;
  }
  return find_index_row(*db, root, prompt_path, slash_path);
}

// What the confined path holds, opened beneath the root.
struct OpenedFile {
  paths::UniqueFd fd;
  struct stat info {};
};

}  // namespace

std::string inspection_slash_path(std::string_view path) {
  const std::string text = paths::forward_slashes(trim_white_space(path));
  if (text == ".") return "/";
  std::string_view inner = text;
  while (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
  while (!inner.empty() && inner.back() == '/') inner.remove_suffix(1);
  return "/" + std::string(inner);
}

std::optional<workspace::FileLookupRow> find_index_row(sqlite::Connection& db, const fs::path& root,
                                                       std::string_view prompt_path,
                                                       std::string_view slash_path) {
  if (auto row = row_or_none(workspace::read_file_lookup_row_exact(db, prompt_path))) return row;
  if (auto row = row_or_none(workspace::read_file_lookup_row_exact(db, slash_path))) return row;
  if (auto row = row_or_none(workspace::read_file_lookup_row_suffix(db, slash_path))) return row;
  if (auto row = row_or_none(workspace::read_file_lookup_row_suffix(db, prompt_path))) return row;
  std::string_view bare = slash_path;
  while (!bare.empty() && bare.front() == '/') bare.remove_prefix(1);
  const std::string joined = paths::forward_slashes((root / std::string(bare)).string());
  if (joined != slash_path && joined != prompt_path) {
    return row_or_none(workspace::read_file_lookup_row_exact(db, joined));
  }
  return std::nullopt;
}

Result<FileReadingRecord> read_workspace_file_record(workspace::WorkspaceIndexLocks& locks, const fs::path& index_path,
                                    std::string_view path, const fs::path& root,
                                    const fs::path& workspace_root) {
  const std::string text = paths::forward_slashes(trim_white_space(path));
  const bool same_root = workspace::index_root_text(root) == workspace::index_root_text(workspace_root);
  const std::string display = paths::is_absolute_host_path(text) && same_root
                                  ? workspace::to_prompt_path(workspace_root, text)
                                  : text;
  const std::string prompt_path = workspace::to_prompt_path(root, path);
  const std::string slash_path = inspection_slash_path(path);
  // Generated lockfiles stay out of the conversation whatever the path: they are never opened.
  if (is_generated_lockfile(slash_path) || is_generated_lockfile(prompt_path))
    return lockfile_inspection(display);

  auto confined = confine_requested_path(root, text);
  if (!confined.ok()) return Err(confined.error());
  auto jail = paths::JailedFolder::open(root, confined->lookup);
  if (!jail.ok()) {
    if (jail.error_kind() == ErrorKind::kNotFound) return missed_file_record(display, kNoSuchFile);
    return Err(jail.error());
  }
  OpenedFile opened;
  {
    paths::OpenedBeneath entry = jail->open_entry(confined->relative, paths::kReadWholeFileFlags);
    if (!entry.ok()) {
      if (entry.error == ENOENT || entry.error == ENOTDIR) return missed_file_record(display, kNoSuchFile);
      return Err(paths::beneath_error_text(entry.error));
    }
    opened.fd = std::move(entry.fd);
  }
  if (::fstat(opened.fd.get(), &opened.info) != 0) return Err(paths::beneath_error_text(errno));
  if (S_ISDIR(opened.info.st_mode)) return missed_file_record(display, kPathIsDirectory);
  if (!S_ISREG(opened.info.st_mode)) return missed_file_record(display, kNoSuchFile);
  const auto size = static_cast<std::uintmax_t>(opened.info.st_size);
  if (size > kInspectSizeLimitBytes) return oversized_inspection(display, size);

  // A binary file counts as empty text; it is not read.
  std::string body;
  if (!workspace::is_binary_extension(confined->relative.generic_string())) {
    auto bytes = paths::read_whole_regular_file(opened.fd.get(), display, kInspectSizeLimitBytes);
    if (!bytes.ok()) return Err(bytes.error());
    body = to_valid_utf8(*bytes);
  }
  opened.fd = paths::UniqueFd();

  const std::string fingerprint = workspace::compute_content_fingerprint(body);
  const std::uint64_t line_count = read_line_count(body);
  const std::string status = trim_white_space(body).empty() ? "empty_file" : "file";

  std::optional<std::string> open_error;
  auto row = lookup_row(index_path, root, prompt_path, slash_path, open_error);
  if (open_error) return Err(*open_error);
  if (!row || row->content_fingerprint != fingerprint) {
    auto reindexed = workspace::reindex_path_locked(locks, root, index_path, confined->rooted());
    if (!reindexed.ok()) return Err(reindexed.error());
    row = lookup_row(index_path, root, prompt_path, slash_path, open_error);
    if (open_error) return Err(*open_error);
  }
  const auto blocks = workspace::build_whole_file_block(row ? row->path : display, body);
  if (blocks.empty()) return missed_file_record(display, kNoSuchFile);
  const std::string language = row ? row->language : std::string();
  const std::string shown_fingerprint =
      row && !row->content_fingerprint.empty() ? row->content_fingerprint : fingerprint;
  return render_workspace_query_response(display, language, status, line_count, blocks.front(),
                                         shown_fingerprint);
}

}  // namespace quorvex::tools

#include "workspace/index_lookups.h"

#include <system_error>

#include "records/codec.h"
#include "support/text.h"
#include "workspace/concern_ranking.h"
#include "workspace/file_mutations.h"
#include "workspace/import_neighbours.h"
#include "workspace/index_connection_shelf.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_paths.h"
#include "workspace/index_row_reads.h"
#include "workspace/index_store.h"
#include "workspace/workspace_map_paths.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

bool is_existing_file(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(fs::status(file, error));
}

bool index_store_exists(const fs::path& store_file) {
  std::error_code error;
  const fs::file_status status = fs::status(store_file, error);
  return !error && fs::exists(status);
}

}  // namespace

const records::RecordDescription<IndexedFileRecord>& describe(records::Tag<IndexedFileRecord>) {
  using R = IndexedFileRecord;
  static const auto description = records::RecordDescription<R>("IndexedFileRecord")
                                      .required("byteCount", &R::byte_count)
                                      .required("contentFingerprint", &R::content_fingerprint)
                                      .required("contentSha256", &R::content_sha256)
                                      .required("indexedAt", &R::indexed_at)
                                      .required("language", &R::language)
                                      .required("lineCount", &R::line_count)
                                      .required("mise", &R::mise)
                                      .required("parseStatus", &R::parse_status)
                                      .required("path", &R::path)
                                      .required("summary", &R::summary)
                                      .required("units", &R::units);
  return description;
}

Result<std::optional<IndexedFileRecord>> load_indexed_file_rows(const fs::path& root, const fs::path& store_file,
                                                                std::string_view path) {
  using Maybe = std::optional<IndexedFileRecord>;
  if (trim_white_space(path).empty() || !is_existing_file(store_file)) return Maybe{};
  auto store_path = guard_workspace_path(root, path);
  if (!store_path.ok()) return Maybe{};
  auto opened = open_workspace_blocks_db_light(store_file);
  if (!opened.ok()) return Err(opened.error());
  auto row = read_indexed_file_row(*opened, *store_path);
  if (!row.ok()) return Err(row.error());
  if (!*row) return Maybe{};
  IndexedSourceFileRow& stored = **row;
  IndexedFileRecord out;
  out.byte_count = stored.byte_count;
  out.content_fingerprint = std::move(stored.content_fingerprint);
  out.content_sha256 = std::move(stored.content_sha256);
  out.indexed_at = std::move(stored.indexed_at);
  out.language = std::move(stored.language);
  out.line_count = stored.line_count;
  OrderedJson mise = OrderedJson::parse(stored.mise_json, nullptr, false);
  if (!mise.is_discarded()) out.mise = std::move(mise);
  out.parse_status = std::move(stored.parse_status);
  out.path = std::move(stored.path);
  out.summary = std::move(stored.summary);
  return Maybe(std::move(out));
}

std::optional<std::string> read_content_fingerprint_key(const ports::AppPaths& app, const fs::path& root,
                                                        std::string_view path) {
  auto store_file = index_store_file(app, root);
  if (!store_file.ok()) return std::nullopt;
  auto record = load_indexed_file_rows(root, *store_file, path);
  if (!record.ok() || !*record) return std::nullopt;
  std::string key = trimmed((*record)->content_fingerprint);
  if (key.empty()) return std::nullopt;
  return key;
}

Result<std::optional<LiveFileFingerprint>> live_file_fingerprint(const fs::path& root, std::string_view path) {
  using Maybe = std::optional<LiveFileFingerprint>;
  if (trim_white_space(path).empty()) return Maybe{};
  auto store_path = guard_workspace_path(root, path);
  if (!store_path.ok()) return Maybe{};
  std::string_view relative = *store_path;
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  const fs::path target = root / fs::path(std::string(relative));
  if (!is_existing_file(target)) return Maybe{};
  std::error_code error;
  const std::uintmax_t size = fs::file_size(target, error);
  if (error) return Err(error.message());
  LiveFileFingerprint out;
  if (size > kIndexReadLimitBytes) {
    out.content_fingerprint = "name:" + std::to_string(size);
  } else {
    auto text = read_indexable_text(target);
    if (!text.ok()) return Err(text.error());
    if (!*text) return Maybe{};
    out.content_sha256 = short_content_hash(**text);
    out.content_fingerprint = compute_content_fingerprint(**text);
  }
  return Maybe(std::move(out));
}

namespace {

Result<std::vector<LargestIndexedFile>> read_largest_indexed_files(sqlite::Connection& db, const fs::path& root,
                                                                   std::size_t limit) {
  std::vector<LargestIndexedFile> files;
  auto exists = workspace_table_exists(db, "workspace_source_files");
  if (!exists.ok() || !*exists) return files;
  auto statement = db.prepare_kept(
      "SELECT path, byte_count, line_count FROM workspace_source_files WHERE line_count > 0"
      " ORDER BY line_count DESC, path ASC");
  if (!statement.ok()) return Err(statement.error());
  const std::size_t wanted = std::max<std::size_t>(limit, 1);
  while (files.size() < wanted) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    std::string path = to_prompt_path(root, statement->column_text(0));
    if (!is_map_code_file(path)) continue;
    files.push_back({std::move(path), statement->column_int64(2),
                     std::max<std::int64_t>(statement->column_int64(1), 0)});
  }
  return files;
}

}  // namespace

Result<std::vector<LargestIndexedFile>> list_largest_indexed_files(const fs::path& root, const fs::path& store_file,
                                                                   std::size_t limit) {
  if (!index_store_exists(store_file)) return std::vector<LargestIndexedFile>{};
  auto opened = open_workspace_blocks_db(store_file);
  if (!opened.ok()) return Err(opened.error());
  return read_largest_indexed_files(*opened, root, limit);
}

Result<std::vector<LargestIndexedFile>> list_largest_indexed_files(IndexConnectionShelf& connections,
                                                                   const fs::path& root, const fs::path& store_file,
                                                                   std::size_t limit) {
  if (!index_store_exists(store_file)) return std::vector<LargestIndexedFile>{};
  auto opened = connections.lend(store_file);
  if (!opened.ok()) return Err(opened.error());
  return read_largest_indexed_files(**opened, root, limit);
}

std::vector<WorkspaceBlock> build_whole_file_block(std::string_view path, std::string_view text) {
  if (trim_white_space(path).empty()) return {};
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  WorkspaceBlock block;
  block.path = std::string(path);
  block.lane = "full_file_chunks";
  block.kind = "full_file_chunk";
  block.complete_file = true;
  block.start_line = 1;
  if (lines.empty()) {
    block.name = "empty file";
    block.label = "empty file";
    block.end_line = 1;
    block.total_lines = 0;
  } else {
    const std::uint64_t n = lines.size();
    block.name = "full file";
    block.label = "L1-" + std::to_string(n);
    block.end_line = n;
    block.total_lines = n;
    block.content = join_lines(lines);
  }
  return {std::move(block)};
}

std::vector<std::string> find_import_neighbours(const ports::AppPaths& app, const std::optional<fs::path>& root,
                                                const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  if (!root) return paths;
  const std::string root_text = trimmed(root->string());
  if (root_text.empty()) return paths;
  const fs::path trimmed_root(root_text);
  auto store_file = index_store_file(app, trimmed_root);
  if (!store_file.ok()) return paths;
  auto widened = collect_import_neighbours(trimmed_root, *store_file, paths);
  if (!widened.ok()) return paths;
  return *widened;
}

const records::RecordDescription<LargestIndexedFile>& describe(records::Tag<LargestIndexedFile>) {
  using R = LargestIndexedFile;
  static const auto description = records::RecordDescription<R>("LargestIndexedFile")
                                      .required("path", &R::path)
                                      .required("size", &R::byte_count)
                                      .required("lineCount", &R::line_count);
  return description;
}

}  // namespace quorvex::workspace

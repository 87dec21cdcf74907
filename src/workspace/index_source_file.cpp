#include "workspace/index_source_file.h"

#include <algorithm>
#include <system_error>

#include "support/json.h"
#include "support/text.h"
#include "workspace/concern_index.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_paths.h"
#include "workspace/index_row_reads.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

using MaybePath = std::optional<std::string>;

// The file's path below the root, component by component; none when the root is not a prefix.
std::optional<fs::path> relative_below(const fs::path& root, const fs::path& file) {
  auto r = root.begin();
  auto f = file.begin();
  for (; r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // the empty last component of a root written with a trailing slash
    if (f == file.end() || *r != *f) return std::nullopt;
  }
  fs::path rest;
  for (; f != file.end(); ++f) rest /= *f;
  return rest;
}

// The row as this file writes it: `path` is the store path given beside it, the summary is written
// empty and `indexed_at` is the time of the write.
using SourceRow = IndexedSourceFileRow;

Status write_row(sqlite::Connection& db, const std::string& store_path, const SourceRow& row) {
  auto statement = db.prepare(
      "INSERT OR REPLACE INTO workspace_source_files (path, content_sha256, content_fingerprint, language,"
      " parse_status, line_count, byte_count, summary, mise_json, indexed_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '', ?8, datetime('now'))");
  if (!statement.ok()) return Err(statement.error());
  Status bound = statement->bind(1, store_path);
  if (bound.ok()) bound = statement->bind(2, row.content_sha256);
  if (bound.ok()) bound = statement->bind(3, row.content_fingerprint);
  if (bound.ok()) bound = statement->bind(4, row.language);
  if (bound.ok()) bound = statement->bind(5, row.parse_status);
  if (bound.ok()) bound = statement->bind(6, row.line_count);
  if (bound.ok()) bound = statement->bind(7, row.byte_count);
  if (bound.ok()) bound = statement->bind(8, row.mise_json);
  if (!bound.ok()) return bound;
  return statement->run();
}

Result<std::string> mise_json(const std::string& store_path, const SourceRow& row, bool with_hash) {
  Json mise = {
      {"edit_surface", "line_chunk"},
      {"kind", "vantor_workspace.file_index"},
      {"language", row.language},
      {"line_count", row.line_count},
      {"parse_status", row.parse_status},
      {"path", store_path},
      {"source_byte_count", row.byte_count},
      {"summary", ""},
      {"version", 2},
  };
  if (with_hash) mise["source_content_hash"] = row.content_sha256;
  return to_json_text(mise);
}

std::string read_language(std::string_view path) {
  const std::string extension = file_extension(path);
  if (is_stylesheet_extension(path)) return extension;
  static constexpr std::string_view kSourceExtensions[] = {"js", "ts", "py", "rb", "go", "rs", "jsx", "tsx"};
  const bool source = std::find(std::begin(kSourceExtensions), std::end(kSourceExtensions), extension) !=
                      std::end(kSourceExtensions);
  if (source || is_lockfile_name(path) || is_binary_extension(path)) {
    return language_for_path(path).value_or("text");
  }
  return fallback_language_label(path);
}

Result<MaybePath> index_read_file(sqlite::Connection& db, const fs::path& root, const fs::path& file,
                                  const std::string& store_path, ConcernTokenBatch* batch) {
  auto text = read_indexable_text(file);
  if (!text.ok()) return Err(text.error());
  if (!*text) return MaybePath{};
  const std::string& body = **text;
  SourceRow row;
  row.language = read_language(store_path);
  row.parse_status = trim_white_space(body).empty() ? "empty_file" : "file";
  row.content_sha256 = short_content_hash(body);
  row.line_count = count_lines(body);
  row.byte_count = static_cast<std::int64_t>(body.size());
  row.content_fingerprint = row.content_sha256 + ":" + std::to_string(body.size());
  const std::string prompt_path = to_prompt_path(root, store_path);

  auto stored = read_stored_content_fingerprint(db, store_path);
  if (!stored.ok()) return Err(stored.error());
  if (*stored == row.content_fingerprint) {
    auto concern = concern_row_exists(db, store_path);
    if (!concern.ok()) return Err(concern.error());
    if (!*concern) {
      auto indexed = index_file_concerns(db, store_path, row.line_count, body, prompt_path, batch);
      if (!indexed.ok()) return Err(indexed.error());
    }
    return MaybePath{store_path};
  }
  auto mise = mise_json(store_path, row, true);
  if (!mise.ok()) return Err(mise.error());
  row.mise_json = std::move(*mise);
  if (auto written = write_row(db, store_path, row); !written.ok()) return Err(written.error());
  auto indexed = index_file_concerns(db, store_path, row.line_count, body, prompt_path, batch);
  if (!indexed.ok()) return Err(indexed.error());
  return MaybePath{store_path};
}

Result<MaybePath> index_name_only(sqlite::Connection& db, std::uintmax_t size, const std::string& store_path) {
  SourceRow row;
  row.content_fingerprint = "name:" + std::to_string(size);
  auto stored = read_stored_content_fingerprint(db, store_path);
  if (!stored.ok()) return Err(stored.error());
  if (*stored == row.content_fingerprint) return MaybePath{store_path};
  if (auto removed = remove_file_concerns(db, store_path); !removed.ok()) return Err(removed.error());
  row.language = language_for_path(store_path).value_or(fallback_language_label(store_path));
  row.parse_status = "name_only";
  row.byte_count = static_cast<std::int64_t>(size);
  auto mise = mise_json(store_path, row, false);
  if (!mise.ok()) return Err(mise.error());
  row.mise_json = std::move(*mise);
  if (auto written = write_row(db, store_path, row); !written.ok()) return Err(written.error());
  return MaybePath{store_path};
}

}  // namespace

Result<MaybePath> index_source_file(sqlite::Connection& db, const fs::path& root, const fs::path& file,
                                    ConcernTokenBatch* batch) {
  const std::optional<fs::path> relative = relative_below(root, file);
  if (!relative) return Err("prefix not found");
  const std::string store_path = to_store_path(to_valid_utf8(relative->string()));
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return Err(error.message() + ": " + file.string());
  if (size <= kIndexReadLimitBytes) return index_read_file(db, root, file, store_path, batch);
  return index_name_only(db, size, store_path);
}

}  // namespace quorvex::workspace

#pragma once
// Reads of one value or one row from the workspace stores: each prepares its
// statement anew, binds its positional parameters, steps once and checks the
// storage class of every column it takes. A missing row is `std::nullopt`, kept
// apart from an error; a column of another storage class (a store written by
// other software) fails the read instead of reading as 0 or "". No lock, no
// transaction: inside a caller's transaction a read sees its writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

// One row of workspace_source_files, in column order.
struct IndexedSourceFileRow {
  std::string path;
  std::string content_sha256;
  std::string content_fingerprint;
  std::string language;
  std::string parse_status;
  std::int64_t line_count = 0;
  std::int64_t byte_count = 0;
  std::string summary;
  std::string mise_json;  // left unparsed
  std::string indexed_at;
};

// The row the agent tools' file lookups use; the mise record is reduced to its edit surface at once.
struct FileLookupRow {
  std::string path;
  std::string language;
  std::string edit_surface;  // "line_chunk" or "semantic"
  std::string content_fingerprint;
};

// "line_chunk" when the text is a JSON object whose "edit_surface" member is that
// string; "semantic" for everything else (not JSON, an array, another value).
std::string edit_surface_of_mise(std::string_view mise_json);

Result<std::optional<std::string>> read_stored_content_fingerprint(sqlite::Connection& db,
                                                                   std::string_view store_path);
Result<bool> concern_row_exists(sqlite::Connection& db, std::string_view store_path);
Result<std::optional<IndexedSourceFileRow>> read_indexed_file_row(sqlite::Connection& db,
                                                                  std::string_view store_path);
// The JSON text kept under `key` in workspace_meta: none when the key has no row or a NULL value.
Result<std::optional<std::string>> read_meta_value_json(sqlite::Connection& db, std::string_view key);
Result<std::int64_t> read_user_version(sqlite::Connection& db);

enum class CountedTable { kSourceFiles, kFileConcern };
Result<std::int64_t> read_row_count(sqlite::Connection& db, CountedTable table);
// The number of tables of that name (0 or 1).
Result<std::int64_t> read_table_count(sqlite::Connection& db, std::string_view table);
Result<std::optional<std::int64_t>> read_token_df(sqlite::Connection& db, std::string_view token);

// By the exact path text the caller gives.
Result<std::optional<FileLookupRow>> read_file_lookup_row_exact(sqlite::Connection& db, std::string_view path);
// By the path with one "/" in front, or else the shortest stored path that ends in
// "/" and the path without its leading slashes ("%", "_" and "\" in it taken literally).
Result<std::optional<FileLookupRow>> read_file_lookup_row_suffix(sqlite::Connection& db,
                                                                 std::string_view path);

// Brain store: a thread's metadata. Outer none: no such thread; inner none: NULL.
Result<std::optional<std::optional<std::string>>> read_thread_metadata_json(sqlite::Connection& db,
                                                                             std::string_view thread_id);

}  // namespace quorvex::workspace

#include "workspace/index_row_reads.h"

#include <functional>
#include <variant>
#include <vector>

#include "support/json.h"
#include "support/text.h"
#include "workspace/index_reindex.h"

namespace quorvex::workspace {
namespace {

using Param = std::variant<std::string_view, std::int64_t>;

const char* storage_class_name(sqlite::ColumnType type) {
  switch (type) {
    case sqlite::ColumnType::kInteger: return "INTEGER";
    case sqlite::ColumnType::kFloat: return "REAL";
    case sqlite::ColumnType::kText: return "TEXT";
    case sqlite::ColumnType::kBlob: return "BLOB";
    case sqlite::ColumnType::kNull: return "NULL";
  }
  return "NULL";
}

Err column_type_error(const sqlite::Statement& statement, int index) {
  return Err("Invalid column type " + std::string(storage_class_name(statement.column_type(index))) +
             " at index: " + std::to_string(index) + ", name: " + statement.column_name(index));
}

// The columns of the current row, each checked against its kind as it is read.
class RowReader {
 public:
  explicit RowReader(const sqlite::Statement& statement) : statement_(statement) {}

  Result<std::string> text(int index) const {
    if (statement_.column_type(index) != sqlite::ColumnType::kText) return column_type_error(statement_, index);
    std::string value = statement_.column_text(index);
    if (!is_valid_utf8(value)) return Err("Invalid UTF-8 text at index: " + std::to_string(index) +
                                          ", name: " + statement_.column_name(index));
    return value;
  }

  Result<std::int64_t> integer(int index) const {
    if (statement_.column_type(index) != sqlite::ColumnType::kInteger)
      return column_type_error(statement_, index);
    return statement_.column_int64(index);
  }

  Result<std::optional<std::string>> optional_text(int index) const {
    if (statement_.column_type(index) == sqlite::ColumnType::kNull) return std::optional<std::string>{};
    auto value = text(index);
    if (!value.ok()) return Err(value.error());
    return std::optional<std::string>(std::move(*value));
  }

 private:
  const sqlite::Statement& statement_;
};

// Prepares, binds, steps once and hands the first row to `take`; no row gives none.
template <class T>
Result<std::optional<T>> read_first_row(sqlite::Connection& db, std::string_view sql,
                                        const std::vector<Param>& params,
                                        const std::function<Result<T>(const RowReader&)>& take) {
  auto statement = db.prepare_kept(sql);
  if (!statement.ok()) return Err(statement.error());
  int index = 1;
  for (const Param& param : params) {
    Status bound = std::visit([&](auto value) { return statement->bind(index, value); }, param);
    if (!bound.ok()) return Err(bound.error());
    ++index;
  }
  auto row = statement->step();
  if (!row.ok()) return Err(row.error());
  if (!*row) return std::optional<T>{};
  auto value = take(RowReader(*statement));
  if (!value.ok()) return Err(value.error());
  return std::optional<T>(std::move(*value));
}

Result<std::optional<std::string>> read_one_text(sqlite::Connection& db, std::string_view sql,
                                                 const std::vector<Param>& params) {
  return read_first_row<std::string>(db, sql, params, [](const RowReader& row) { return row.text(0); });
}

// Statements that always give one row.
Result<std::int64_t> read_one_count(sqlite::Connection& db, std::string_view sql,
                                    const std::vector<Param>& params) {
  auto value =
      read_first_row<std::int64_t>(db, sql, params, [](const RowReader& row) { return row.integer(0); });
  if (!value.ok()) return Err(value.error());
  if (!*value) return Err("Query returned no rows");
  return **value;
}

Result<FileLookupRow> take_lookup_row(const RowReader& row) {
  FileLookupRow out;
  auto path = row.text(0);
  if (!path.ok()) return Err(path.error());
  auto language = row.text(1);
  if (!language.ok()) return Err(language.error());
  auto mise = row.text(2);
  if (!mise.ok()) return Err(mise.error());
  auto fingerprint = row.text(3);
  if (!fingerprint.ok()) return Err(fingerprint.error());
  out.path = std::move(*path);
  out.language = std::move(*language);
  out.edit_surface = edit_surface_of_mise(*mise);
  out.content_fingerprint = std::move(*fingerprint);
  return out;
}

}  // namespace

std::string edit_surface_of_mise(std::string_view mise_json) {
  auto parsed = parse_json(mise_json);
  if (parsed.ok() && parsed->is_object()) {
    const auto member = parsed->find("edit_surface");
    if (member != parsed->end() && member->is_string() && member->get<std::string>() == "line_chunk")
      return "line_chunk";
  }
  return "semantic";
}

Result<std::optional<std::string>> read_stored_content_fingerprint(sqlite::Connection& db,
                                                                   std::string_view store_path) {
  return read_one_text(db, "SELECT content_fingerprint FROM workspace_source_files WHERE path = ?1 LIMIT 1",
                       {store_path});
}

Result<bool> concern_row_exists(sqlite::Connection& db, std::string_view store_path) {
  auto found = read_first_row<bool>(db, "SELECT 1 FROM workspace_file_concern WHERE file_path = ?1 LIMIT 1",
                                    {store_path}, [](const RowReader&) -> Result<bool> { return true; });
  if (!found.ok()) return Err(found.error());
  return found->has_value();
}

Result<std::optional<IndexedSourceFileRow>> read_indexed_file_row(sqlite::Connection& db,
                                                                  std::string_view store_path) {
  return read_first_row<IndexedSourceFileRow>(
      db,
      "SELECT path, content_sha256, content_fingerprint, language, parse_status,\n"
      "                    line_count, byte_count, summary, mise_json, indexed_at\n"
      "             FROM workspace_source_files WHERE path = ?1 LIMIT 1",
      {store_path}, [](const RowReader& row) -> Result<IndexedSourceFileRow> {
        IndexedSourceFileRow out;
        std::string* texts[] = {&out.path, &out.content_sha256, &out.content_fingerprint, &out.language,
                                &out.parse_status};
        for (int i = 0; i < 5; ++i) {
          auto value = row.text(i);
          if (!value.ok()) return Err(value.error());
          *texts[i] = std::move(*value);
        }
        auto lines = row.integer(5);
        if (!lines.ok()) return Err(lines.error());
        auto bytes = row.integer(6);
        if (!bytes.ok()) return Err(bytes.error());
        out.line_count = *lines;
        out.byte_count = *bytes;
        std::string* rest[] = {&out.summary, &out.mise_json, &out.indexed_at};
        for (int i = 0; i < 3; ++i) {
          auto value = row.text(7 + i);
          if (!value.ok()) return Err(value.error());
          *rest[i] = std::move(*value);
        }
        return out;
      });
}

Result<std::optional<std::string>> read_meta_value_json(sqlite::Connection& db, std::string_view key) {
  auto value = read_first_row<std::optional<std::string>>(
      db, "SELECT value_json FROM workspace_meta WHERE key = ?1 LIMIT 1", {key},
      [](const RowReader& row) { return row.optional_text(0); });
  if (!value.ok()) return Err(value.error());
  if (!*value) return std::optional<std::string>{};
  return std::move(**value);
}

Result<std::int64_t> read_user_version(sqlite::Connection& db) {
  return read_one_count(db, "PRAGMA user_version", {});
}

Result<std::int64_t> read_row_count(sqlite::Connection& db, CountedTable table) {
  return read_one_count(db,
                        table == CountedTable::kSourceFiles ? "SELECT COUNT(*) FROM workspace_source_files"
                                                            : "SELECT COUNT(*) FROM workspace_file_concern",
                        {});
}

Result<std::int64_t> read_table_count(sqlite::Connection& db, std::string_view table) {
  return read_one_count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", {table});
}

Result<std::optional<std::int64_t>> read_token_df(sqlite::Connection& db, std::string_view token) {
  return read_first_row<std::int64_t>(db, "SELECT df FROM workspace_token_df WHERE token = ?1", {token},
                                      [](const RowReader& row) { return row.integer(0); });
}

Result<std::optional<FileLookupRow>> read_file_lookup_row_exact(sqlite::Connection& db, std::string_view path) {
  return read_first_row<FileLookupRow>(
      db,
      "SELECT path, language, mise_json, content_fingerprint FROM workspace_source_files WHERE path = ?1 LIMIT 1",
      {path}, take_lookup_row);
}

Result<std::optional<FileLookupRow>> read_file_lookup_row_suffix(sqlite::Connection& db,
                                                                 std::string_view path) {
  const std::string slashed = !path.empty() && path.front() == '/' ? std::string(path) : "/" + std::string(path);
  std::string_view bare = path;
  while (!bare.empty() && bare.front() == '/') bare.remove_prefix(1);
  // The path's own "%" and "_" are plain characters, not wildcards.
  const std::string pattern = "%/" + escape_like(bare);
  return read_first_row<FileLookupRow>(
      db,
      "SELECT path, language, mise_json, content_fingerprint FROM workspace_source_files"
      " WHERE path = ?1 OR path LIKE ?2 ESCAPE '\\' ORDER BY LENGTH(path) ASC LIMIT 1",
      {std::string_view(slashed), std::string_view(pattern)}, take_lookup_row);
}

Result<std::optional<std::optional<std::string>>> read_thread_metadata_json(sqlite::Connection& db,
                                                                             std::string_view thread_id) {
  return read_first_row<std::optional<std::string>>(db, "SELECT metadata_json FROM threads WHERE id = ?",
                                                    {thread_id},
                                                    [](const RowReader& row) { return row.optional_text(0); });
}

}  // namespace quorvex::workspace

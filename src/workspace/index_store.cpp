#include "workspace/index_store.h"

#include <cstdio>
#include <system_error>

#include "support/private_files.h"
#include "support/text.h"
#include "workspace/concern_index.h"
#include "workspace/index_paths.h"
#include "workspace/index_row_reads.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCurrentTables[] = {
    "workspace_meta",         "workspace_source_files", "workspace_file_tokens", "workspace_file_token_lists",
    "workspace_file_concern", "workspace_token_df",     "workspace_file_imports"};

Status write_meta(sqlite::Connection& db, std::string_view key, const Json& value) {
  auto text = to_json_text(value);
  if (!text.ok()) return Err(text.error());
  auto statement = db.prepare_kept(
      "INSERT OR REPLACE INTO workspace_meta (key, value_json, updated_at) VALUES (?1, ?2, datetime('now'))");
  if (!statement.ok()) return Err(statement.error());
  if (auto bound = statement->bind(1, key); !bound.ok()) return bound;
  if (auto bound = statement->bind(2, *text); !bound.ok()) return bound;
  return statement->run();
}

Result<std::int64_t> count_rows(sqlite::Connection& db, std::string_view table) {
  return db.query_int("SELECT COUNT(*) FROM " + std::string(table));
}

fs::path tmp_sibling(const fs::path& store_file) {
  fs::path sibling = store_file;
  sibling.replace_extension("sqlite.tmp");
  return sibling;
}

Status remove_if_present(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (error || !fs::exists(status)) return {};  // nothing there (or nothing we can see): nothing to remove
  if (!fs::remove(file, error) && error) return Err(error.message() + ": " + file.string());
  return {};
}

}  // namespace

std::string short_hash(std::string_view bytes) {
  std::uint32_t hash = 0x811c9dc5u;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 16777619u;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", hash);
  return "c_" + std::string(digits);
}

Result<sqlite::Connection> open_workspace_blocks_db(const fs::path& store_file) {
  if (store_file.has_parent_path()) {
    if (Status folder = ensure_private_folder(store_file.parent_path()); !folder.ok()) {
      return Err(folder.error() + ": " + store_file.parent_path().string());
    }
  }
  return sqlite::Connection::open(store_file, {.keep_log_files = true});
}

Result<sqlite::Connection> open_workspace_blocks_db_light(const fs::path& store_file) {
  return sqlite::Connection::open(store_file, {.keep_log_files = true});
}

Status ensure_workspace_index_schema(sqlite::Connection& db) {
  auto tables = db.exec(
      "PRAGMA user_version = " + std::to_string(kIndexSchemaVersion) + ";"
      "DROP TABLE IF EXISTS workspace_block_search;"
      "DROP TABLE IF EXISTS workspace_blocks;"
      "CREATE TABLE IF NOT EXISTS workspace_meta ("
      " key TEXT PRIMARY KEY, value_json TEXT NOT NULL, updated_at TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS workspace_source_files ("
      " path TEXT PRIMARY KEY,"
      " content_sha256 TEXT NOT NULL,"
      " content_fingerprint TEXT NOT NULL,"
      " language TEXT NOT NULL DEFAULT '',"
      " parse_status TEXT NOT NULL DEFAULT '',"
      " line_count INTEGER NOT NULL DEFAULT 0,"
      " byte_count INTEGER NOT NULL DEFAULT 0,"
      " summary TEXT NOT NULL DEFAULT '',"
      " mise_json TEXT NOT NULL DEFAULT '{}',"
      " indexed_at TEXT NOT NULL);");
  if (!tables.ok()) return tables;
  if (auto concern = ensure_concern_tables(db); !concern.ok()) return concern;
  return write_meta(db, "schema", Json{{"source", kIndexSource}, {"version", kIndexSchemaVersion}});
}

Result<bool> workspace_table_exists(sqlite::Connection& db, std::string_view table) {
  auto count = read_table_count(db, table);
  if (!count.ok()) return Err(count.error());
  return *count > 0;
}

Result<std::optional<Json>> read_index_generation(sqlite::Connection& db) {
  auto text = read_meta_value_json(db, "index_generation");
  if (!text.ok()) return Err(text.error());
  if (!*text) return std::optional<Json>{};
  auto parsed = parse_json(**text);
  if (!parsed.ok()) return std::optional<Json>{};
  return std::optional<Json>{std::move(*parsed)};
}

Status write_index_generation(sqlite::Connection& db, const fs::path& root,
                              const std::vector<std::string>& manifest) {
  const std::string joined = join_lines(manifest);
  const std::string root_text = index_root_text(root);
  const std::string manifest_hash = short_hash(joined);
  const std::string count = std::to_string(manifest.size());
  const Json record = {
      {"generationId", short_hash(root_text + "\n" + manifest_hash + "\n" + count)},
      {"indexedFileCount", manifest.size()},
      {"manifestHash", manifest_hash},
      {"rootPath", root_text},
      {"schemaVersion", kIndexSchemaVersion},
      {"source", kIndexSource},
      {"status", "ready"},
  };
  return write_meta(db, "index_generation", record);
}

bool index_generation_matches(const std::optional<Json>& value, const fs::path& root) {
  if (!value || !value->is_object()) return false;
  const Json& record = *value;
  const auto member = [&](const char* key) -> const Json* {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
  };
  const Json* source = member("source");
  const Json* version = member("schemaVersion");
  const Json* status = member("status");
  const Json* root_path = member("rootPath");
  if (!source || !source->is_string() || source->get<std::string>() != kIndexSource) return false;
  if (!version || !version->is_number_integer() || version->get<std::int64_t>() != kIndexSchemaVersion)
    return false;
  if (!status || !status->is_string() || status->get<std::string>() != "ready") return false;
  return root_path && root_path->is_string() && root_path->get<std::string>() == index_root_text(root);
}

Result<bool> is_workspace_index_current(const fs::path& root, const fs::path& store_file) {
  auto opened = open_workspace_blocks_db_light(store_file);
  if (!opened.ok()) return Err(opened.error());
  sqlite::Connection& db = *opened;
  auto version = read_user_version(db);
  if (!version.ok()) return Err(version.error());
  if (*version != kIndexSchemaVersion) return false;
  for (std::string_view table : kCurrentTables) {
    auto exists = workspace_table_exists(db, table);
    if (!exists.ok() || !*exists) return false;
  }
  for (std::string_view table : {"workspace_blocks", "workspace_block_search"}) {
    auto exists = workspace_table_exists(db, table);
    if (exists.ok() && *exists) return false;
  }
  if (auto layout = has_current_token_layout(db); !layout.ok() || !*layout) return false;
  const auto files = count_rows(db, "workspace_source_files");
  const std::int64_t file_rows = files.ok() ? *files : 0;
  if (file_rows > 0) {
    const auto concerns = count_rows(db, "workspace_file_concern");
    if (!concerns.ok() || *concerns == 0) return false;
  }
  {
    auto sample = db.prepare("SELECT path FROM workspace_source_files LIMIT 32");
    if (!sample.ok()) return Err(sample.error());
    while (true) {
      auto row = sample->step();
      if (!row.ok()) return Err(row.error());
      if (!*row) break;
      if (looks_like_host_absolute_path(root, sample->column_text(0))) return false;
    }
  }
  auto generation = read_index_generation(db);
  if (!generation.ok()) return Err(generation.error());
  return index_generation_matches(*generation, root);
}

Status remove_store_files(const fs::path& store_file) {
  if (auto removed = remove_if_present(store_file); !removed.ok()) return removed;
  // A write-ahead log left beside a deleted store would be replayed into the
  // fresh store made under the same name: it goes with the store.
  for (const char* suffix : {"-wal", "-shm"}) {
    if (auto removed = remove_if_present(fs::path(store_file.string() + suffix)); !removed.ok())
      return removed;
  }
  return remove_if_present(tmp_sibling(store_file));
}

Status discard_stale_store(const fs::path& root, const fs::path& store_file) {
  std::error_code error;
  const fs::file_status status = fs::status(store_file, error);
  if (error || !fs::exists(status)) return {};
  auto current = is_workspace_index_current(root, store_file);
  if (current.ok() && *current) return {};
  return remove_store_files(store_file);
}

}  // namespace quorvex::workspace

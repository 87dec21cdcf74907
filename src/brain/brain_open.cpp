#include "brain/brain_open.h"

#include <system_error>
#include <utility>
#include <vector>

#include "brain/brain_schema.h"
#include "support/json.h"
#include "support/private_files.h"

namespace quorvex::brain {

namespace fs = std::filesystem;

namespace {

Result<bool> view_exists(sqlite::Connection& db, std::string_view view) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = ?");
  if (!stmt.ok()) return Err(stmt);
  if (auto st = stmt->bind(1, view); !st.ok()) return Err(st);
  auto row = stmt->step();
  if (!row.ok()) return Err(row);
  return *row && stmt->column_int64(0) > 0;
}

bool schema_is_current(sqlite::Connection& db) {
  auto threads = table_exists(db, "threads");
  if (!threads.ok() || !*threads) return false;
  auto raw_events = table_exists(db, "raw_events");
  if (!raw_events.ok() || !*raw_events) return false;
  auto view = view_exists(db, kFeedViewName);
  if (!view.ok() || !*view) return false;
  auto shape = load_meta_value(db, kShapeVersionKey);
  if (!shape.ok() || !shape->has_value()) return false;
  const Json& value = **shape;
  return value.is_number_integer() && value.get<std::int64_t>() == kShapeVersion;
}

Status run_schema_script(sqlite::Connection& db) {
  // The view is made with IF NOT EXISTS, so a race with another open of the file cannot fail it.
  return db.exec(brain_schema_script());
}

Status import_legacy_tables(sqlite::Connection& db) {
  auto tabs = table_exists(db, "desktop_tab_thread_map");
  if (!tabs.ok()) return Err(tabs);
  if (*tabs) {
    auto st = db.exec(
        "INSERT OR REPLACE INTO tab_thread_map (scope, thread_id) SELECT scope, thread_id FROM desktop_tab_thread_map");
    if (!st.ok()) return st;
  }
  auto meta = table_exists(db, "desktop_meta");
  if (!meta.ok()) return Err(meta);
  if (*meta) {
    auto st = db.exec("INSERT OR REPLACE INTO meta (key, value_json) SELECT key, value_json FROM desktop_meta");
    if (!st.ok()) return st;
  }
  return drop_legacy_desktop_tables(db);
}

}  // namespace

Result<bool> table_exists(sqlite::Connection& db, std::string_view table) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  if (!stmt.ok()) return Err(stmt);
  if (auto st = stmt->bind(1, table); !st.ok()) return Err(st);
  auto row = stmt->step();
  if (!row.ok()) return Err(row);
  return *row && stmt->column_int64(0) > 0;
}

Status ensure_text_column(sqlite::Connection& db, std::string_view table, std::string_view column) {
  auto stmt = db.prepare("PRAGMA table_info(" + std::string(table) + ")");
  if (!stmt.ok()) return Err(stmt);
  for (;;) {
    auto row = stmt->step();
    if (!row.ok()) return Err(row);
    if (!*row) break;
    if (stmt->column_text(1) == column) return {};
  }
  return db.exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " TEXT");
}

Result<std::optional<Json>> load_meta_value(sqlite::Connection& db, std::string_view key) {
  auto stmt = db.prepare_kept("SELECT value_json FROM meta WHERE key = ?");
  if (!stmt.ok()) return Err(stmt);
  if (auto st = stmt->bind(1, key); !st.ok()) return Err(st);
  auto row = stmt->step();
  if (!row.ok()) return Err(row);
  if (!*row) return std::optional<Json>();
  Json value = Json::parse(stmt->column_text(0), nullptr, false);
  if (value.is_discarded()) return std::optional<Json>();
  return std::optional<Json>(std::move(value));
}

Status save_meta_value(sqlite::Connection& db, std::string_view key, const Json& value) {
  auto text = to_json_text(value);
  if (!text.ok()) return Err(text);
  auto stmt = db.prepare_kept("INSERT OR REPLACE INTO meta (key, value_json) VALUES (?, ?)");
  if (!stmt.ok()) return Err(stmt);
  if (auto st = stmt->bind(1, key); !st.ok()) return st;
  if (auto st = stmt->bind(2, *text); !st.ok()) return st;
  return stmt->run();
}

Status strip_turn_model_call_traces(sqlite::Connection& db) {
  std::vector<std::pair<std::string, std::optional<std::string>>> updates;
  {
    auto stmt = db.prepare(
        "SELECT id, metadata_json FROM turns WHERE metadata_json LIKE '%\"modelCallTraces\"%'");
    if (!stmt.ok()) return Err(stmt);
    for (;;) {
      auto row = stmt->step();
      if (!row.ok()) return Err(row);
      if (!*row) break;
      if (stmt->column_is_null(1)) continue;
      Json metadata = Json::parse(stmt->column_text(1), nullptr, false);
      if (metadata.is_discarded() || !metadata.is_object() || !metadata.contains("modelCallTraces")) continue;
      metadata.erase("modelCallTraces");
      std::optional<std::string> next;
      if (!metadata.empty()) {
        auto text = to_json_text(metadata);
        if (!text.ok()) return Err(text);
        next = std::move(text).value();
      }
      updates.emplace_back(stmt->column_text(0), std::move(next));
    }
  }
  for (const auto& [id, metadata] : updates) {
    auto stmt = db.prepare("UPDATE turns SET metadata_json = ? WHERE id = ?");
    if (!stmt.ok()) return Err(stmt);
    if (auto st = stmt->bind(1, metadata); !st.ok()) return st;
    if (auto st = stmt->bind(2, id); !st.ok()) return st;
    if (auto st = stmt->run(); !st.ok()) return st;
  }
  return {};
}

Status drop_legacy_desktop_tables(sqlite::Connection& db) {
  for (const char* sql : {"DROP TABLE IF EXISTS desktop_threads", "DROP TABLE IF EXISTS desktop_tab_thread_map",
                          "DROP TABLE IF EXISTS desktop_meta"}) {
    if (auto st = db.exec(sql); !st.ok()) return st;
  }
  return {};
}

namespace {

// Schema script when the shape is not current, column top-ups, the additions, the one-time
// traces strip, the shape version and the legacy import.
Status upkeep_brain_schema(sqlite::Connection& db) {
  const bool current = schema_is_current(db);
  if (!current) {
    if (auto st = run_schema_script(db); !st.ok()) return st;
  }
  static constexpr std::pair<const char*, const char*> kTopUps[] = {
      {"turns", "remote_tunnel_run_id"},
      {"threads", "metadata_json"},
      {"raw_event_observation_files", "old_content"},
      {"raw_event_observation_files", "new_content"},
      {"model_call_traces", "request_parts_json"},
      {"model_call_traces", "body_pruned_at"},
      {"workspace_mutation_files", "created_folders_json"},
  };
  for (const auto& [table, column] : kTopUps) {
    if (auto st = ensure_text_column(db, table, column); !st.ok()) return st;
  }
  if (auto st = db.exec(brain_schema_additions_script()); !st.ok()) return st;
  auto stripped = load_meta_value(db, kStrippedTracesKey);
  if (!(stripped.ok() && stripped->has_value() && **stripped == Json(true))) {
    if (auto st = strip_turn_model_call_traces(db); !st.ok()) return st;
    if (auto st = save_meta_value(db, kStrippedTracesKey, true); !st.ok()) return st;
  }
  // A current shape already holds this version; writing it again changes nothing.
  if (!current) {
    if (auto st = save_meta_value(db, kShapeVersionKey, kShapeVersion); !st.ok()) return st;
  }
  return import_legacy_tables(db);
}

}  // namespace

Result<sqlite::Connection> open_brain_connection(const fs::path& file) {
  if (file.has_parent_path()) {
    if (Status folder = ensure_private_folder(file.parent_path()); !folder.ok()) return Err(folder.error());
  }
  sqlite::OpenOptions options;
  options.create = true;
  options.wal = true;
  options.busy_timeout_ms = 5000;
  auto opened = sqlite::Connection::open(file, options);
  if (!opened.ok()) return Err(opened);
  sqlite::Connection db = std::move(opened).value();

  // The upkeep below reads and then writes. Taking the write lock first lets
  // concurrent opens of one file queue on the busy time-out instead of failing
  // at once on a read lock that cannot be upgraded; with nothing to change,
  // the commit writes nothing.
  {
    sqlite::Transaction upkeep(db, sqlite::TransactionMode::kImmediate);
    if (!upkeep.begun().ok()) return Err(upkeep.begun().error());
    if (auto st = upkeep.commit_or_rollback(upkeep_brain_schema(db)); !st.ok()) return Err(st);
  }
  return db;
}

}  // namespace quorvex::brain

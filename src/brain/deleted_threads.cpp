#include "brain/deleted_threads.h"

#include <string>

#include "brain/store_helpers.h"
#include "support/diag.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

constexpr std::string_view kBrainTag = "[brain] ";

// Made by the first deletion that notes an id: a store that never had one stays as it was.
constexpr std::string_view kMakeTable =
    "CREATE TABLE IF NOT EXISTS deleted_threads (id TEXT PRIMARY KEY, deleted_at TEXT NOT NULL)";

Result<bool> has_table(sqlite::Connection& connection) {
  auto statement =
      connection.prepare_kept("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'deleted_threads'");
  if (!statement) return Err(statement);
  return statement->step();
}

}  // namespace

Status note_threads_deleted(sqlite::Connection& connection, const std::vector<std::string>& ids) {
  if (ids.empty()) return {};
  if (auto made = connection.exec(kMakeTable); !made) return made;
  auto insert = connection.prepare("INSERT OR REPLACE INTO deleted_threads (id, deleted_at) VALUES (?, ?)");
  if (!insert) return Err(insert);
  const std::string now = brain_time_now();
  for (const std::string& id : ids) {
    insert->reset();
    if (auto bound = insert->bind(1, id); !bound) return bound;
    if (auto bound = insert->bind(2, now); !bound) return bound;
    if (auto ran = insert->run(); !ran) return ran;
  }
  return {};
}

Result<bool> is_thread_deleted(sqlite::Connection& connection, std::string_view thread_id) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return false;
  auto table = has_table(connection);
  if (!table) return Err(table);
  if (!*table) return false;
  auto statement = connection.prepare_kept("SELECT 1 FROM deleted_threads WHERE id = ?");
  if (!statement) return Err(statement);
  if (auto bound = statement->bind(1, id); !bound) return Err(bound);
  auto row = statement->step();
  if (!row) return Err(row);
  return *row;
}

Result<bool> is_thread_deleted(HistoryStore& store, std::string_view thread_id) {
  auto connection = store.reader();
  if (!connection) return Err(connection.error(), connection.error_kind());
  return is_thread_deleted(*connection, thread_id);
}

void log_deleted_thread_write(std::string_view what, std::string_view thread_id) {
  diag::line(kBrainTag, std::string(what) + " of deleted chat " + trimmed(thread_id) + " not stored");
}

bool refuse_deleted_thread(sqlite::Connection& connection, std::string_view thread_id, std::string_view what) {
  auto deleted = is_thread_deleted(connection, thread_id);
  if (!deleted.ok() || !*deleted) return false;
  log_deleted_thread_write(what, thread_id);
  return true;
}

}  // namespace quorvex::brain

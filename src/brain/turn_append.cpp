#include "brain/turn_append.h"

#include <cstdint>
#include <optional>
#include <string>

#include "brain/brain_open.h"
#include "brain/deleted_threads.h"
#include "brain/store_helpers.h"
#include "brain/thread_writer.h"
#include "brain/turn_upsert.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

Status ensure_thread_row(sqlite::Connection& connection, const std::string& thread_id) {
  const std::string now = brain_time_now();
  auto insert = connection.prepare_kept(
      "INSERT OR IGNORE INTO threads (id, title, created_at, updated_at) VALUES (?, 'New Chat', ?, ?)");
  if (!insert.ok()) return Err(insert);
  auto st = insert->bind(1, thread_id);
  if (st.ok()) st = insert->bind(2, now);
  if (st.ok()) st = insert->bind(3, now);
  if (st.ok()) st = insert->run();
  return st;
}

// The stored index of the turn in its thread, if it is stored there.
Result<std::optional<std::int64_t>> stored_index(sqlite::Connection& connection, const std::string& thread_id,
                                                 const std::string& turn_id) {
  auto statement = connection.prepare_kept("SELECT turn_index FROM turns WHERE id = ? AND thread_id = ?");
  if (!statement.ok()) return Err(statement);
  auto st = statement->bind(1, turn_id);
  if (st.ok()) st = statement->bind(2, thread_id);
  if (!st.ok()) return Err(st);
  auto row = statement->step();
  if (!row.ok()) return Err(row);
  if (!*row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(statement->column_int64(0));
}

Status close_gap(sqlite::Connection& connection, const std::string& thread_id, std::int64_t index) {
  auto update = connection.prepare_kept("UPDATE turns SET turn_index = turn_index - 1 WHERE thread_id = ? AND turn_index > ?");
  if (!update.ok()) return Err(update);
  auto st = update->bind(1, thread_id);
  if (st.ok()) st = update->bind(2, index);
  if (st.ok()) st = update->run();
  return st;
}

Status write_last(sqlite::Connection& connection, const std::string& thread_id, const std::string& turn_id,
                  const Json& turn) {
  if (Status made = ensure_thread_row(connection, thread_id); !made.ok()) return made;
  auto index = stored_index(connection, thread_id, turn_id);
  if (!index.ok()) return Err(index);
  auto kept = kept_model_call_traces(connection, turn);
  if (!kept.ok()) return Err(kept);
  std::int64_t last = count_thread_turns(connection, thread_id);
  if (*index) {
    if (Status closed = close_gap(connection, thread_id, **index); !closed.ok()) return closed;
    last -= 1;
  }
  return write_turn(connection, thread_id, turn_id, last, turn, *kept);
}

}  // namespace

Status write_brain_turn_last(HistoryStore& store, std::string_view thread_id, const Json& turn) {
  const std::string thread = trimmed(thread_id);
  const Json* id = turn.is_object() && turn.contains("id") ? &turn["id"] : nullptr;
  if (id == nullptr || !id->is_string()) return Err("turn.id is required for upsert_turn");
  if (thread.empty()) return Err("threadId is required for upsert_turn");
  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();
  if (refuse_deleted_thread(*connection, thread, "turn " + id->get<std::string>())) return {};
  return transaction.commit_or_rollback(write_last(*connection, thread, id->get<std::string>(), turn));
}

}  // namespace quorvex::brain

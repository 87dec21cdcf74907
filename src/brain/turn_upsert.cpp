#include "brain/turn_upsert.h"

#include <optional>
#include <string>

#include "brain/brain_open.h"
#include "brain/deleted_threads.h"
#include "brain/history_store.h"
#include "brain/queued_send_taking.h"
#include "brain/store_helpers.h"
#include "brain/thread_titles.h"
#include "brain/thread_writer.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

// The stored index of the turn, or the thread's turn count for a new turn.
Result<std::int64_t> turn_index_for(sqlite::Connection& connection, std::string_view thread_id,
                                    const std::string& turn_id) {
  auto statement = connection.prepare_kept("SELECT turn_index FROM turns WHERE id = ?");
  if (!statement.ok()) return Err(statement);
  auto st = statement->bind(1, turn_id);
  if (!st.ok()) return Err(st);
  auto row = statement->step();
  if (!row.ok()) return Err(row);
  if (*row) return statement->column_int64(0);
  return count_thread_turns(connection, thread_id);
}

Status upsert_in_transaction(sqlite::Connection& connection, const std::string& thread_id,
                             const std::string& turn_id, const Json& turn, const SentMessageTexts* sent,
                             std::string_view queued_send) {
  if (Status thread = ensure_turn_thread(connection, thread_id, turn); !thread.ok()) return thread;
  auto index = turn_index_for(connection, thread_id, turn_id);
  if (!index.ok()) return Err(index);
  // Read before the row is replaced: replacing it takes the stored traces with it.
  auto kept = kept_model_call_traces(connection, turn);
  if (!kept.ok()) return Err(kept);
  if (Status written = write_turn(connection, thread_id, turn_id, *index, turn, *kept, sent); !written.ok()) {
    return written;
  }
  return take_queued_send_in(connection, thread_id, queued_send);
}

}  // namespace

Status ensure_turn_thread(sqlite::Connection& connection, const std::string& thread_id, const Json& turn) {
  auto message = turn.find("userMessage");
  const std::string title = collapse_whitespace(message_text(message == turn.end() ? Json() : *message));
  const std::string now = brain_time_now();

  auto insert = connection.prepare_kept(
      "INSERT OR IGNORE INTO threads (id, title, created_at, updated_at) VALUES (?, ?, ?, ?)");
  if (!insert.ok()) return Err(insert);
  auto st = insert->bind(1, thread_id);
  if (st.ok()) st = insert->bind(2, title.empty() ? std::string("New Chat") : title);
  if (st.ok()) st = insert->bind(3, now);
  if (st.ok()) st = insert->bind(4, now);
  if (st.ok()) st = insert->run();
  if (!st.ok()) return st;

  if (!title.empty()) {
    auto retitled = retitle_thread_if_placeholder(connection, thread_id, title, std::nullopt);
    if (!retitled.ok()) return Err(retitled);
  }
  return {};
}

Status upsert_brain_turn(HistoryStore& store, std::string_view thread_id, const Json& turn,
                         const SentMessageTexts* sent, std::string_view queued_send) {
  const std::string thread = trimmed(thread_id);
  const Json* id = turn.is_object() && turn.contains("id") ? &turn["id"] : nullptr;
  if (id == nullptr || !id->is_string()) return Err("turn.id is required for upsert_turn");
  if (thread.empty()) return Err("threadId is required for upsert_turn");
  const std::string turn_id = id->get<std::string>();

  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();
  // A chat deleted while its writer held it stays deleted: the turn is not stored, nor its thread made again.
  if (refuse_deleted_thread(*connection, thread, "turn " + turn_id)) return {};
  Status stored =
      transaction.commit_or_rollback(upsert_in_transaction(*connection, thread, turn_id, turn, sent, queued_send));
  // Marked while the write connection is still held: no write of the chat's queue lands between the two.
  if (stored.ok() && !queued_send.empty()) store.mark_queued_send_taken(queued_send);
  return stored;
}

std::int64_t count_thread_turns(sqlite::Connection& connection, std::string_view thread_id) {
  auto statement = connection.prepare_kept("SELECT COUNT(*) FROM turns WHERE thread_id = ?");
  if (!statement.ok() || !statement->bind(1, thread_id).ok()) return 0;
  auto row = statement->step();
  if (!row.ok() || !*row) return 0;
  return statement->column_int64(0);
}

}  // namespace quorvex::brain

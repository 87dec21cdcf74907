#pragma once
// The chats deleted from a store: each deletion leaves the thread's id behind, so that no writer that
// still holds the chat (a turn that was running, a queued message's start, a job's note, a device's
// save of the thread it read before) brings it back. Such a write stores nothing of the chat and
// says so on standard error; for its writer it went through. The ids are kept in the table
// `deleted_threads` (id, deleted_at), which the first deletion makes, so that a store nothing was
// ever deleted from is as it was.

#include <string_view>
#include <vector>
#include <string>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::brain {

// Notes the ids deleted, inside the deleting transaction.
Status note_threads_deleted(sqlite::Connection& connection, const std::vector<std::string>& ids);

// Whether the trimmed id names a chat deleted from this store.
Result<bool> is_thread_deleted(sqlite::Connection& connection, std::string_view thread_id);

// The same on a read connection of the store, for a writer that asks before it starts.
Result<bool> is_thread_deleted(HistoryStore& store, std::string_view thread_id);

// The line a refused write leaves: "[brain] <what> of deleted chat <id> not stored".
void log_deleted_thread_write(std::string_view what, std::string_view thread_id);

// Inside a writer's transaction: true when the chat was deleted, the refusal logged as `what`. A
// failing read counts as not deleted and lets the write go on.
bool refuse_deleted_thread(sqlite::Connection& connection, std::string_view thread_id, std::string_view what);

}  // namespace quorvex::brain

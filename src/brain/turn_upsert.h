#pragma once
// Storing one finished or updated turn of a chat thread: the thread row when the
// thread is new, a title for a placeholder-titled thread, the turn row, its raw
// events and its model-call traces, all in one transaction.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "brain/history_store.h"
#include "records/request_trace_keys.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The thread id is trimmed and must not be blank; the turn's `id` must be a string.
// A turn upserted again keeps its position; a new one goes after the thread's turns.
// `sent`: the texts its traces' requests name by part id (replace_turn_model_call_traces).
// `queued_send`: the key of the chat's kept queued message the turn's user message came from; it
// leaves the kept queue in the same transaction (queued_send_taking.h).
// A chat deleted from the store (deleted_threads.h) is not written: the call stores nothing and succeeds.
Status upsert_brain_turn(HistoryStore& store, std::string_view thread_id, const Json& turn,
                         const SentMessageTexts* sent = nullptr, std::string_view queued_send = {});

// On the caller's connection, inside its transaction: the thread row when the thread is new, and the
// turn's user message as the title of a thread that has only the placeholder one.
Status ensure_turn_thread(sqlite::Connection& connection, const std::string& thread_id, const Json& turn);

// Rows of `turns` with that thread id; any error counts as 0.
std::int64_t count_thread_turns(sqlite::Connection& connection, std::string_view thread_id);

}  // namespace quorvex::brain

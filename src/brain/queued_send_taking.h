#pragma once
// A queued message leaving its chat's kept queue (the thread metadata's `queuedSends`) because a turn
// sends it: taken off in the same write that saves the message to the chat (turn_upsert.h), or on its
// own when the turn ends without saving it (stopped before it opened). Either way the store remembers
// the key as taken (history_store.h), so that no write of the window's queue brings it back.

#include <string>
#include <string_view>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Takes every entry keyed `key` off the thread's kept queue, on the caller's connection and inside its
// transaction; writes nothing when the queue holds none (or the thread has no row). `updated_at` is left
// alone: the message saved beside it says when the chat changed.
Status take_queued_send_in(sqlite::Connection& connection, const std::string& thread_id, std::string_view key);

// The same in a write transaction of its own, the key then marked taken on the store. Nothing for a blank
// thread id or key.
Status drop_queued_send(HistoryStore& store, std::string_view thread_id, std::string_view key);

// The entry's `key`, or an empty view when it has no string key.
std::string_view queued_send_key_of(const Json& entry);

}  // namespace quorvex::brain

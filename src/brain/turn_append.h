#pragma once
// Storing a turn after every other turn of its thread: a note the thread keeps that stands where it
// was last written (a job's latest pause or end), moved there when it is stored already.

#include <string_view>

#include "brain/history_store.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The thread id is trimmed and must not be blank; the turn's `id` must be a string. A thread that is
// not stored yet is made ("New Chat"). The thread's turns keep their order and indexes without gaps:
// the turns after the old place of a moved turn move up by one. A deleted chat is not written.
Status write_brain_turn_last(HistoryStore& store, std::string_view thread_id, const Json& turn);

}  // namespace quorvex::brain

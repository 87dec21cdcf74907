#pragma once
// A chat's kept queue (its thread metadata's `queuedSends`) following the chat from one store to another:
// a chat without a folder whose turn names one is bound to that folder, and its history is kept in that
// folder's store from then on, so the messages it had queued go there too, where its turn takes each one
// off in the write that saves it.

#include <string_view>

#include "brain/history_store.h"
#include "support/result.h"

namespace quorvex::brain {

// Moves the thread's kept queue from `from` to `to`: the entries `to` does not hold yet (by key) go behind
// the ones it holds, and `from` keeps none. A thread `to` has no row of gets the thread as `from` holds it
// (without turns). Written to `to` first, so that an end between the two writes leaves the messages in both,
// never in neither. Nothing when `from` keeps no queue for the thread.
Status move_kept_queue(HistoryStore& from, HistoryStore& to, std::string_view thread_id);

}  // namespace quorvex::brain

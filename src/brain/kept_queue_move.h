#pragma once
// A chat's kept queue (its thread metadata's `queuedSends`) following the chat from one store to another:
// a chat without a folder whose turn names one is bound to that folder, and its history is kept in that
// folder's store from then on, so the messages it had queued go there too, where its turn takes each one
// off in the write that saves it.

#include <string_view>

#include "brain/history_store.h"
#include "support/result.h"

namespace quorvex::brain {

// How the queue goes over: `kCopy` makes `to`'s queue the one `from` keeps and leaves `from` as it is (the
// chat is not yet known to be bound for good); `kMove` puts behind `to`'s queue the entries it lacks and
// leaves `from` with none (the chat's binding is saved: `to` is where its queue is written from now on).
enum class KeptQueueMove { kCopy, kMove };

// The thread's kept queue from `from` into `to`, as `how` says. A message a turn has taken off `to` (by its
// key) is not brought back. A thread `to` has no row of gets the thread as `from` holds it (without turns).
// `to` is written first, so that an end between the two writes leaves the messages in both, never in
// neither. Nothing when `from` keeps no queue for the thread.
Status move_kept_queue(HistoryStore& from, HistoryStore& to, std::string_view thread_id, KeptQueueMove how);

}  // namespace quorvex::brain

#pragma once
// Cutting a stored thread back: keep exactly a list of turns, or rewind to / delete
// one message named by its id.

#include <filesystem>

#include "brain/history_store.h"
#include "records/stored/brain_thread_args.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Keeps exactly the given turns in the given order; answers with the thread as loaded afterwards.
Result<Json> truncate_thread(HistoryStore& store,
                             const records::stored::TruncateThreadArgs& args);

// Mode "rewind" cuts the thread just before the message, "delete" removes that message
// alone. Answers {thread, feed, rewoundMessage, found}.
Result<Json> truncate_thread_after(HistoryStore& store,
                                   const records::stored::TruncateAfterArgs& args);

}  // namespace quorvex::brain

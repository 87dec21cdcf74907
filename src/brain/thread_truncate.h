#pragma once
// Cutting a stored thread back: keep exactly a list of turns, or rewind to / delete
// one message named by its id.

#include <filesystem>
#include <optional>
#include <vector>

#include "brain/history_store.h"
#include "brain/thread_load.h"
#include "records/stored/brain_thread_args.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Keeps exactly the given turns in the given order; answers with the thread as loaded afterwards.
Result<Json> truncate_thread(HistoryStore& store,
                             const records::stored::TruncateThreadArgs& args);

// What truncate_thread_after answers: the thread as loaded afterwards, its feed, the message a rewind
// cut at (null for a delete) and found, always true.
struct TruncatedAfter {
  StoredThreadView thread;
  std::vector<Json> feed;
  std::optional<Json> rewound_message;
  bool found = true;
};
const records::RecordDescription<TruncatedAfter>& describe(records::Tag<TruncatedAfter>);

// Mode "rewind" cuts the thread just before the message, "delete" removes that message
// alone. Answers {thread, feed, rewoundMessage, found}.
Result<Json> truncate_thread_after(HistoryStore& store,
                                   const records::stored::TruncateAfterArgs& args);

}  // namespace quorvex::brain

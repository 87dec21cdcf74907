#pragma once
// Keeping a running turn in its thread a few rows at a time: its own row over the stored one, the events
// that changed in place of those stored at their index, and the stored events past its last one gone; all in
// one transaction. The turn's other rows (its earlier events, their observations, its traces) stay as they
// are. For a turn whose stored events are those its writer last wrote: when their number differs from what
// the writer holds (the thread was rewritten or deleted meanwhile, its store set aside), nothing is written
// and the writer stores the turn whole (upsert_brain_turn).

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "brain/history_store.h"
#include "records/request_trace_keys.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

struct KeptTurnRows {
  const Json* turn = nullptr;      // the turn's own fields as upsert_brain_turn reads them; its events are not read
  std::int64_t tool_count = 0;     // the turn's events of type "tool_call", all of them
  std::int64_t stored_events = 0;  // how many events of the turn the writer last stored
  std::int64_t event_count = 0;    // how many events the turn has now
  std::vector<std::pair<std::int64_t, Json>> events;  // the changed ones with their index, below event_count
  // When given, the turn's traces are replaced by these, whose requests may name their messages' texts in
  // `sent` (replace_turn_model_call_traces); else they stay.
  const Json* traces = nullptr;
  const SentMessageTexts* sent = nullptr;
};

// The thread id is trimmed and must not be blank; the turn's `id` must be a string. True when written; false
// when the turn is not stored with `stored_events` events (nothing is written then). A chat deleted from the
// store (deleted_threads.h) is not written either, and gives true: its turn has nothing left to keep.
Result<bool> keep_brain_turn_rows(HistoryStore& store, std::string_view thread_id, const KeptTurnRows& rows);

}  // namespace quorvex::brain

#pragma once
// Readers of a stored chat thread (the JSON record the brain store gives: a "turns" array of stored turns
// with their "rawEvents") as far as the previous-turns block needs them. A turn itself is read into its
// record by agent/turn/snapshot/turn_record.h.

#include <cstddef>
#include <vector>

#include "agent/turn/snapshot/turn_record.h"
#include "support/json.h"

namespace quorvex::tools {

using turn::find_turn_user_message;
using turn::normalize_message_text;
using turn::read_last_turn_text;
using turn::read_model_content_text;
using turn::read_stored_turn;
using turn::StoredTurn;

// A turn of a thread's history: the thread's own stored turn (no copy of it and its events is made, valid
// while the thread lives) and what it says of itself, read once.
struct HistoryTurn {
  const Json* turn = nullptr;
  StoredTurn stored;
};

// The thread's turns in order, without an unfinished last turn (no "completedAt" text) and without the
// turns the Roduzazed drove; none with `drop_all`.
std::vector<HistoryTurn> read_history_turns(const Json& thread, bool drop_all);

// The same turns without the first `skip`.
std::vector<const Json*> collect_history_turns(const Json& thread, bool drop_all, std::size_t skip);

}  // namespace quorvex::tools

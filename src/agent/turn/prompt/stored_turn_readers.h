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

// The thread's turns in order, without an unfinished last turn (no "completedAt" text); none with
// `drop_all`; otherwise without the turns the Roduzazed drove, and then without the first `skip` turns. The
// turns are the thread's own (no copy of a turn and its events is made), valid while the thread lives.
std::vector<const Json*> collect_history_turns(const Json& thread, bool drop_all, std::size_t skip);

}  // namespace quorvex::tools

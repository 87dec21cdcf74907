#pragma once
// The model calls made during a turn, one `model_call_traces` row each: the
// counting columns are lifted out of the trace object and the whole object is kept
// beside them, so a reload starts from what was written.

#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Deletes the turn's trace rows and inserts one per element of `traces` (none counts
// as empty), keyed "<turn id>:<index>". Runs inside the caller's transaction.
Status replace_turn_model_call_traces(sqlite::Connection& connection, std::string_view turn_id,
                                      const Json* traces);

// The turn's traces in trace order (a JSON array), each rebuilt from its stored
// object with the column values set over it. Never fails: a read error gives [].
Json load_turn_model_call_traces(sqlite::Connection& connection, std::string_view turn_id);

}  // namespace quorvex::brain

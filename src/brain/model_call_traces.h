#pragma once
// The model calls made during a turn, one `model_call_traces` row each: the
// counting columns are lifted out of the trace object and the object is kept
// beside them, its request bodies as shared parts (trace_request_parts.h), so a
// reload starts from what was written.

#include <string_view>

#include "records/request_trace_keys.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Deletes the turn's trace rows and inserts one per element of `traces` (none counts
// as empty), keyed "<turn id>:<index>", then keeps the store within its trace bytes
// cap (trace_store_bound.h). A request whose messages are given as part ids
// (kMessagesAsPartIds) takes their texts from `sent`; one missing there fails the write.
// Runs inside the caller's transaction.
Status replace_turn_model_call_traces(sqlite::Connection& connection, std::string_view turn_id,
                                      const Json* traces, const SentMessageTexts* sent = nullptr);

// Copies the stored trace rows of one turn to another (whose row must exist), as they
// are: the copies share the request parts.
Status copy_turn_model_call_traces(sqlite::Connection& connection, std::string_view from_turn_id,
                                   std::string_view to_turn_id);

// The turn's traces in trace order (a JSON array), each rebuilt from its stored
// object and request parts with the column values set over it; a pruned trace
// also carries "bodyPrunedAt". Never fails: a read error gives [].
Json load_turn_model_call_traces(sqlite::Connection& connection, std::string_view turn_id);

}  // namespace quorvex::brain

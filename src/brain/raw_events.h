#pragma once
// A turn's raw events in the brain store: one `raw_events` row per event (keyed
// "<turn id>:<index>") with the event's observation rows beside it. The writers run
// on the caller's connection inside the caller's transaction; they never begin or
// commit one themselves.

#include <cstdint>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

class ObservationWriter;

// Replaces the turn's stored events with `events` (none counts as an empty list):
// deletes the old rows first, then inserts each event and its observation.
Status insert_turn_raw_events(sqlite::Connection& connection, std::string_view thread_id,
                              std::string_view turn_id, const Json* events);

// Deletes the turn's raw events together with every observation row hanging off them.
Status delete_turn_raw_events(sqlite::Connection& connection, std::string_view turn_id);

// The same for the turn's events at index `first` and after it.
Status delete_turn_raw_events_from(sqlite::Connection& connection, std::string_view turn_id, std::int64_t first);

// Writes one event of the turn (and its observation) in place of the one stored at its index, if any.
Status write_turn_raw_event(sqlite::Connection& connection, ObservationWriter& observations, std::string_view thread_id,
                            std::string_view turn_id, std::int64_t index, const Json& event);

// The turns without the message: a turn whose user message has that id is left out;
// other turns lose the events that match it (and are left out when none remain).
// Fails with "truncate_after: message not found: <id>" when nothing matched.
Result<Json> remove_message_from_turns(const Json& turns, std::string_view message_id);

// Puts the source's trimmed non-blank `label` and `wireKind` (its own, else those of
// its `metadata`) on the target and into the target's `metadata` object.
void carry_event_label_and_wire_kind(const Json& source, Json& target);

// True when the event's `id`, or else its `toolCallId`, is a string equal to the id.
bool event_matches_message_id(const Json& event, std::string_view message_id);

// A JSON array of copies of the events that do not belong to the message id (event_matches_message_id
// fails), in order; a value that is not an array has no events.
Json events_not_for_message_id(const Json& raw_events, std::string_view message_id);

}  // namespace quorvex::brain

#pragma once
// The stored turn a finished host turn leaves in its thread: the user message, one assistant event per
// round that said something, the tool events of each round, the usage and the model-call traces; and
// what a stored turn of a thread says of itself, read back once into its record (stored_thread.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "records/turn_policy.h"
#include "support/json.h"
#include "agent/turn/snapshot/stored_thread.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

// {modelContent (trimmed, when not blank and not the trimmed user text), and viaRoduzazed, humanProxy
// and actor "roduzazed" for a turn the Roduzazed drives}; {} when none applies.
Json snapshot_user_metadata(const TurnSnapshotState& state);

// How a turn ended, as the metadata of its stored record says: the status, stopped true for
// "cancelled", and the error (unchanged) when one is given.
struct TurnEndMetadata {
  std::string status;
  bool stopped = false;
  std::optional<std::string> error;
};

const records::RecordDescription<TurnEndMetadata>& describe(records::Tag<TurnEndMetadata>);

TurnEndMetadata turn_end_metadata(std::string_view status, const std::optional<std::string>& error);

// {id, userMessage, startedAt, completedAt, model, toolCount, tokenUsage, rawEvents, modelCallTraces,
// metadata}; the state's traces are moved into the record. A stopped turn's last assistant event is
// marked stopped with the error (trimmed; "Stopped by you." when blank or none) and, unless it has a
// non-blank one, a completion time.
Json snapshot_turn_record(TurnSnapshotState& state, const TurnEndMetadata& end);

// What a stored turn (a "turns" entry of a stored thread) says of itself, read once.
StoredTurn read_stored_turn(const Json& turn);

// The turns of a stored thread (the brain store's thread object with its "turns"), each read once; a value
// that is not such an object has none.
StoredThread read_stored_thread(const Json& thread);

}  // namespace quorvex::turn

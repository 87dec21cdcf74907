#pragma once
// The stored turn a finished host turn leaves in its thread: the user message, one assistant event per
// round that said something, the tool events of each round, the usage and the model-call traces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

// {modelContent (trimmed, when not blank and not the trimmed user text), and viaRoduzazed, humanProxy
// and actor "roduzazed" for a turn the Roduzazed drives}; {} when none applies.
Json snapshot_user_metadata(const TurnSnapshotState& state);

// {id, userMessage, startedAt, completedAt, model, toolCount, tokenUsage, rawEvents, modelCallTraces}; the
// state's traces are moved into the record.
Json snapshot_turn_record(TurnSnapshotState& state);

// Sets `status`, then `stopped` true for "cancelled", then `error` (unchanged) when one is given.
void write_turn_status_metadata(std::string_view status, const std::optional<std::string>& error,
                                Json& metadata);

}  // namespace quorvex::turn

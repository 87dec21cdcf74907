#pragma once
// How a turn's values become the columns of its `turns` row. Every turn writer
// (the single-turn upsert, the whole-thread rewrite, the truncation) goes
// through these, so a turn is stored the same way whichever path wrote it.

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Entries of the raw-event list whose `type` is exactly the string "tool_call"; 0 without a list.
std::uint64_t count_tool_call_events(const Json* events);

// Nothing for no value or null, else the compact JSON text (or the writer's error).
Result<std::optional<std::string>> optional_json_text(const Json* value);

// The metadata object stored for a turn, never holding "modelCallTraces".
// A turn with a `metadata` object gives a copy of it. A turn without one is taken
// to be in the shape the thread load returns, where the stored metadata is spread
// over the top level: its keys other than the turn's own fields are the metadata.
Json turn_metadata_without_traces(const Json& turn);

}  // namespace quorvex::brain

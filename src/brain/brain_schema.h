#pragma once
// The brain store's file format: the one schema script (tables, indexes and the
// conversation feed view) and the names the opener checks.

#include <string_view>

#include "paths/brain_paths.h"

namespace quorvex::brain {

using paths::kBrainFileName;
inline constexpr std::string_view kFeedViewName = "conversation_feed_ui_v1";
inline constexpr std::string_view kShapeVersionKey = "desktopWorkspaceBrainShapeVersion";
// The shape tells whether the schema script must run. What was added since shape 2 (the
// raw_events index on (thread_id, turn_id, event_index), the trace parts table, the trace
// columns of the top-ups, the trace byte triggers and the tables of an edit call's flight and
// failures, of a read's inspections and of a browser step) is brought in by every open, so it needs no
// new shape; a store that an earlier build marked 3 is not current, runs the script once (which
// changes nothing it holds) and is marked 2 again.
inline constexpr int kShapeVersion = 2;
inline constexpr std::string_view kStrippedTracesKey = "strippedModelCallTraces";
// The store's model-call trace bytes, kept by the byte triggers (trace_store_bound.h).
inline constexpr std::string_view kTraceBytesKey = "modelCallTraceBytes";

// Every CREATE carries IF NOT EXISTS; the view is dropped and created again.
std::string_view brain_schema_script();

// The tables of an edit call's flight and failures, of a read's inspections and of a browser step, the index, the trace
// parts table and the trace byte triggers, each made only when missing; run at every open after the
// column top-ups.
std::string_view brain_schema_additions_script();

}  // namespace quorvex::brain

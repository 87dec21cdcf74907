#pragma once
// The brain store's file format: the one schema script (tables, indexes and the
// conversation feed view) and the names the opener checks.

#include <string_view>

#include "paths/brain_paths.h"

namespace quorvex::brain {

using paths::kBrainFileName;
inline constexpr std::string_view kFeedViewName = "conversation_feed_ui_v1";
inline constexpr std::string_view kShapeVersionKey = "desktopWorkspaceBrainShapeVersion";
// 3: raw_events gained an index on (thread_id, turn_id, event_index); a store of
// an older shape gets it when the open runs the script.
inline constexpr int kShapeVersion = 3;
inline constexpr std::string_view kStrippedTracesKey = "strippedModelCallTraces";

// Every CREATE carries IF NOT EXISTS; the view is dropped and created again.
std::string_view brain_schema_script();

}  // namespace quorvex::brain

#pragma once
// The chat lanes' saved state: `ChatLanes/bindings.json` in the application
// data folder, read once at start.

#include <filesystem>
#include <string_view>

#include "state/chat_lane_state.h"
#include "support/result.h"

namespace quorvex::state {

// ChatLanes/bindings.json in the application data folder (not created here).
Result<std::filesystem::path> chat_lane_bindings_path();

// Reads the bindings file's text; an error for text that is not a whole,
// well-typed bindings document. Entries that break the lane invariants are
// dropped or cut back: blank ids and labels, classic layouts, repeated or
// surplus column chats, and split views with fewer than two columns.
Result<PersistedLanes> parse_persisted_lanes(std::string_view text);

// The saved lane state; the empty state when the file is missing, unreadable
// or invalid (no message).
PersistedLanes load_chat_lane_state();

}  // namespace quorvex::state

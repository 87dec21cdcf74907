#pragma once
// The chat lanes' saved state: `ChatLanes/bindings.json` in the application
// data folder, read once at start.

#include <filesystem>
#include <string_view>

#include "state/chat_lane_state.h"
#include "support/result.h"

namespace quorvex::state {

// ChatLanes/bindings.json in the application data folder; the "ChatLanes"
// folder is created (its error is the operating system's text).
Result<std::filesystem::path> chat_lane_bindings_path();

// The bindings document of the given maps, two-space indented, without a
// final line feed. Blank labels, empty sets and lists, and split views with
// fewer than two columns are left out; side chats come sorted.
Result<std::string> lane_snapshot_text(const PersistedLanes& lanes);

// Replaces the file's whole content atomically: the text goes to a new file
// in the same folder, is flushed to disk, then renamed over `path`. On error
// the previous file stays in place and the temporary file is removed.
Status write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Copies the persisted maps (each under its own lock; a failed lock gives an
// empty map). Holds no other lock.
PersistedLanes lane_snapshot(ChatLaneState& lanes);

// Rewrites the bindings file from the current maps. One writer at a time per
// lane state; each takes its snapshot after it got its turn, so the file
// ends as the newest state. Every failure is silent.
void persist_lane_snapshot(ChatLaneState& lanes);
// The same, to a given path (the bindings file's folder must exist).
Status persist_lane_snapshot_to(ChatLaneState& lanes, const std::filesystem::path& path);

// Reads the bindings file's text; an error for text that is not a whole,
// well-typed bindings document. Entries that break the lane invariants are
// dropped or cut back: blank ids and labels, classic layouts, repeated or
// surplus column chats, and split views with fewer than two columns.
Result<PersistedLanes> parse_persisted_lanes(std::string_view text);

// The saved lane state; the empty state when the file is missing, unreadable
// or invalid (no message).
PersistedLanes load_chat_lane_state();

}  // namespace quorvex::state

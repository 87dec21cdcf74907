#pragma once
// The chat lanes' saved state: `ChatLanes/bindings.json` in the application
// data folder, read once at start and rewritten whole, atomically, through the
// lane state's save queue (lanes.saves) after each change.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_state.h"
#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::lanes {

// ChatLanes/bindings.json in the application data folder; the "ChatLanes"
// folder is created (its error is "<folder>: <the operating system's text>").
Result<std::filesystem::path> chat_lane_bindings_path(const ports::AppPaths& paths);

// The bindings document of the given maps, two-space indented, without a
// final line feed. Blank labels, empty sets and lists, and split views with
// fewer than two columns are left out; side chats come sorted.
Result<std::string> lane_snapshot_text(const PersistedLanes& lanes);

// Copies the persisted maps (each under its own lock; a failed lock gives an
// empty map). Holds no other lock.
PersistedLanes lane_snapshot(ChatLaneState& lanes);

// The save queue's writer, write_lane_file (declared in chat_lane_state.h),
// writes the current maps to the bindings file. A failure is written to
// standard error and given as "The chat lanes could not be saved to <path>:
// <reason>"; the previous file stays whole.

// Reads the bindings file's text as a whole; an error for text that is not a
// whole, well-typed bindings document. Entries that break the lane invariants
// are dropped or cut back: blank ids and labels, classic layouts, repeated or
// surplus column chats, and split views with fewer than two columns.
Result<PersistedLanes> parse_persisted_lanes(std::string_view text);

// The bindings file's text read entry by entry: every binding and window
// entry that reads is kept (under the same invariants), each one that does
// not is named in `left_out`.
struct LaneFileReading {
  PersistedLanes lanes;
  bool is_json = true;                // false: the text is not JSON, nothing was read
  std::vector<std::string> left_out;  // "bindings[2]: missing field `main`", ... in file order
};
LaneFileReading read_persisted_lanes(std::string_view text);

// The saved lane state at `path`: empty when the file is missing. A file that
// cannot be read whole keeps what can be read; it is copied beside itself as
// `bindings.unreadable-<epoch ms>.json` first (the next write replaces the
// original), and standard error says what was left out and where the copy is.
PersistedLanes load_chat_lane_state_from(const std::filesystem::path& path);
// The same for the bindings file of the data folder.
PersistedLanes load_chat_lane_state(const ports::AppPaths& paths);

}  // namespace quorvex::lanes

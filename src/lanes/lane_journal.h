#pragma once
// The bindings file's journal, `ChatLanes/bindings.journal`: once the file is large, a change the
// journal carries (lane_change.h) is appended to it as one line rather than the file written
// whole, so a seat or a bind costs the same however many chats the file holds. The journal's
// first line names the file's text it follows (its length and sum); a start reads the file, then
// the journal's changes when it names that text, up to its first line that does not read (the
// end of a write cut short). The file is written whole again, and the journal removed, when a
// change it does not carry is made or when it would outgrow the file.
//
//   {"journalOf":{"bytes":48213,"sum":"9f0c6a3e5b1d2f47"}}
//   {"op":"seat","window":"main","chatId":"c-1"}
//   {"op":"unseat","window":"main","chatId":"c-1"}
//   {"op":"bind","binding":{"chatId":"c-2","main":{...},"attached":[]}}
//   {"op":"unbind","chatId":"c-2"}

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "lanes/chat_lane_state.h"
#include "support/result.h"

namespace quorvex::lanes {

// Below this length the file is always written whole: a write that small costs what an append does.
inline constexpr std::size_t kJournalFromBytes = 64 * 1024;

// Records a change the journal carries; call under the lock of the map changed, then note the
// change with the save queue once the lock is left.
void record_lane_change(ChatLaneState& lanes, LaneChange change);
// Marks that a change the journal does not carry was made: the next write writes the file whole.
// Call before noting the change with the save queue.
void record_whole_lane_change(ChatLaneState& lanes);
// The pending changes, taken (the state's record is left empty).
PendingLaneChanges take_pending_lane_changes(ChatLaneState& lanes);

// The journal beside the bindings file at `bindings`.
std::filesystem::path lane_journal_path(const std::filesystem::path& bindings);

// A 64-bit sum of a text (FNV-1a).
std::uint64_t lane_text_sum(std::string_view text);
// The journal's first line (with its line feed) for a file of `text`'s length and sum.
std::string lane_journal_header(std::size_t bytes, std::uint64_t sum);
// One change as its journal line, with its line feed; an error for a text JSON cannot carry.
Result<std::string> lane_journal_line(const LaneChange& change);

// Applies the journal's changes to `lanes`, read from the file's `base_text`, when the journal
// names that text; the number of changes applied.
std::size_t apply_lane_journal(std::string_view base_text, std::string_view journal_text, PersistedLanes& lanes);

}  // namespace quorvex::lanes

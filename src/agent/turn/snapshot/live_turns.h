#pragma once
// The turns of this process whose record is kept in their thread while they still run. Such a record
// is what the turn has so far; the turn's own conversation, rebuilt from its thread, leaves it out,
// since the turn carries its message and rounds itself. How the window and the phone read such a record is
// agent/turn/live_reads/running_record_reads.h.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::turn {

// Marks the turn of the chat thread as running with a kept record; from any thread.
void mark_turn_live(std::string_view thread_id, std::string_view turn_id);
// The turn ended (its final record is stored, or it stores none).
void unmark_turn_live(std::string_view turn_id);
// Whether the turn runs in this process with a kept record.
bool is_turn_live(std::string_view turn_id);
// The turn of the thread running in this process with a kept record, if one does.
std::optional<std::string> live_turn_of_thread(std::string_view thread_id);

}  // namespace quorvex::turn

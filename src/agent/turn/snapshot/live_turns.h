#pragma once
// The turns of this process whose record is kept in their thread while they still run. Such a record
// is what the turn has so far; the turn's own conversation, rebuilt from its thread, leaves it out,
// since the turn carries its message and rounds itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// Marks the turn of the chat thread as running with a kept record; from any thread.
void mark_turn_live(std::string_view thread_id, std::string_view turn_id);
// The turn ended (its final record is stored, or it stores none).
void unmark_turn_live(std::string_view turn_id);
// Whether the turn runs in this process with a kept record.
bool is_turn_live(std::string_view turn_id);
// The turn of the thread running in this process with a kept record, if one does.
std::optional<std::string> live_turn_of_thread(std::string_view thread_id);

// A kept record read while its turn still runs here is shown as running, not as cut off: the stop marks
// its events carry (`metadata` of its events, or of the turn) are taken off, and a turn's status reads
// "running". `cut_off` is the error text the kept record carries.
void unmark_running_event(Json& event, std::string_view cut_off);
void unmark_running_turn(Json& turn, std::string_view cut_off);
// A thread's feed items as they read while its turn still runs here (the items of that turn unmarked);
// unchanged when none runs.
void unmark_running_feed(std::vector<Json>& items, std::string_view thread_id, std::string_view cut_off);

}  // namespace quorvex::turn

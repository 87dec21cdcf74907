#pragma once
// The turns of this process whose record is kept in their thread while they still run. Such a record
// is what the turn has so far; the turn's own conversation, rebuilt from its thread, leaves it out,
// since the turn carries its message and rounds itself.

#include <string>
#include <string_view>

namespace quorvex::turn {

// Marks the turn as running with a kept record; from any thread.
void mark_turn_live(std::string_view turn_id);
// The turn ended (its final record is stored, or it stores none).
void unmark_turn_live(std::string_view turn_id);
// Whether the turn runs in this process with a kept record.
bool is_turn_live(std::string_view turn_id);

}  // namespace quorvex::turn

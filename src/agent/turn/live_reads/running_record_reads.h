#pragma once
// A kept record read while its turn still runs here (agent/turn/snapshot/live_turns.h) reads as the running
// turn, not as the turn cut off that the record says it is should the process end without a word.

#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// A kept record read while its turn still runs here is shown as running, not as cut off: the stop marks
// its events carry (`metadata` of its events, or of the turn) are taken off, and a turn's status reads
// "running"; the cards of a round kept while a call waits on the user read as those calls running
// (running_wait_cards.h). `cut_off` is the error text the kept record carries.
// A running turn kept before it said anything holds a text-less reply that only carries the cut-off mark
// (turn_record.h, is_silent_cut_off): read as running, the turn has no such reply, and the event is dropped
// from the list (`events`, an array of one turn's events or of a running turn's feed items).
void drop_silent_cut_offs(Json& events, std::string_view cut_off);
void unmark_running_event(Json& event, std::string_view cut_off);
void unmark_running_turn(Json& turn, std::string_view cut_off);
// A thread's feed items as they read while its turn still runs here (the items of that turn unmarked);
// unchanged when none runs.
void unmark_running_feed(std::vector<Json>& items, std::string_view thread_id, std::string_view cut_off);

}  // namespace quorvex::turn

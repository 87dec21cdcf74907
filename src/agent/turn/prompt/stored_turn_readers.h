#pragma once
// The turns of a stored chat thread that its history replays: the previous-turns block of a new turn and the
// Roduzazed's renderings of the thread read these. A thread and its turns are read into their records by
// agent/turn/snapshot/turn_record.h.

#include <vector>

#include "agent/turn/snapshot/stored_thread.h"

namespace quorvex::tools {

// The thread's turns in order (pointers into the thread), without an unfinished last turn (no "completedAt"
// text) and without the turns the Roduzazed drove.
std::vector<const turn::StoredTurn*> history_turns(const turn::StoredThread& thread);

}  // namespace quorvex::tools

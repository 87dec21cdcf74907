#pragma once
// The path notes of a turn: its second list of path notes joins the first when the turn's tool round or
// closing reply settles.

#include <vector>

#include "agent/core/arguments/tool_argument_readers.h"

namespace quorvex::turn {

// Moves every source note into the destination with its text trimmed, skipping a blank one and one whose
// paths and trimmed text equal those of a note already there.
void append_unique_path_notes(std::vector<tools::PathNote>& destination, std::vector<tools::PathNote> source);

}  // namespace quorvex::turn

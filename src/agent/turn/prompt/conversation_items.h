#pragma once
// The image references of a message's image list: a pure reader that never fails (a missing or mistyped
// key gives an empty result). The readers of stored turns (history turns, the user message, the last
// answer) are in agent/turn/prompt/stored_turn_readers.h.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// The references of an image list: each non-empty string as it is, and of each object the first present of
// `url`, `dataUrl`, `src` when that is a non-empty string (a present key of another type ends the look for
// that object); anything else is skipped. A value that is not an array gives none.
std::vector<std::string> read_image_refs(const Json& images);

}  // namespace quorvex::turn

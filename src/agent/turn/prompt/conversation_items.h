#pragma once
// A stored turn's raw events as the conversation items the window shows, and the image references of a
// message's image list. Both are pure readers of stored JSON and never fail: a missing or mistyped key gives
// an empty result. The other readers of stored turns (history turns, the user message, the last answer)
// are in tools/round/stored_turn_readers.h.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// The items of the turn's `rawEvents`, in the order they were first appended: a "system" item per system
// event, a "text" item per assistant message, and a "tool" item per tool call (status "running" until told)
// into which the results with the same call key merge; a result without a call is an item of its own.
Json render_conversation(const Json& turn);

// The references of an image list: each non-empty string as it is, and of each object the first present of
// `url`, `dataUrl`, `src` when that is a non-empty string (a present key of another type ends the look for
// that object); anything else is skipped. A value that is not an array gives none.
std::vector<std::string> read_image_refs(const Json& images);

}  // namespace quorvex::turn

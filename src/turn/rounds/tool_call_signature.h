#pragma once
// The signature by which the dispatcher's repeat tracker compares an expanded call with the previous one: the
// canonical name, a line break and the canonical JSON text of the arguments (a terminal run's `purpose` left
// out). The text itself is built by tools/tool_wire_text.h.

#include <string>

#include "turn/rounds/expanded_tool_call.h"

namespace quorvex::turn {

std::string compute_tool_call_signature(const ExpandedToolCall& call);

}  // namespace quorvex::turn

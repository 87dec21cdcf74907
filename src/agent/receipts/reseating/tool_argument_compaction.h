#pragma once
// Stored arguments of earlier file-edit tool calls cut down to the edits that concern given paths, for
// re-seating them in a later request.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The argument text pruned to `paths` and written as compact JSON (keys sorted); the text unchanged when
// it is blank or not JSON.
std::string compact_tool_arguments(std::string_view argument_text, const std::vector<std::string>& paths);

// Keeps only `edits` items whose `path` the list holds, prunes `arguments` and `payloads` recursively and
// drops `actions` items that name files outside the list; arrays are pruned item by item.
void prune_tool_arguments(Json& value, const std::vector<std::string>& paths);

// True when the action names a path in the list (through its `edits`, its `arguments`' `edits` or `path`,
// or its own `path`), or names no file at all.
bool action_touches_paths(const Json& action, const std::vector<std::string>& paths);

}  // namespace quorvex::tools

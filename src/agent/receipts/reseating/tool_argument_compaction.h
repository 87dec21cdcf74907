#pragma once
// Stored arguments of earlier file-edit tool calls cut down to the edits that concern given paths, for
// re-seating them in a later request.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::tools {

// The argument text pruned to `paths` and written as compact JSON (keys sorted); the text unchanged when
// it is blank or not JSON. Pruning keeps only `edits` items whose `path` the list holds, prunes `arguments`
// and `payloads` recursively and drops `actions` items that name files outside the list (through their
// `edits`, their `arguments`' `edits` or `path`, or their own `path`; an action naming no file stays);
// arrays are pruned item by item.
std::string compact_tool_arguments(std::string_view argument_text, const std::vector<std::string>& paths);

}  // namespace quorvex::tools

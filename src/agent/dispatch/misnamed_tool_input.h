#pragma once
// A call whose arguments name its input wrongly: keys its tool neither lists in its schema nor reads into
// its input record (as another name of a field), and none that it takes. Run as it came, such a call would
// read none of its input and answer as if asked for nothing ("received no paths"); it is answered instead
// with an error that names the keys it gave and the ones the tool takes, for the model to call again.
// Only a tool whose input is a described record (ToolDeclaration::fills_input) is judged so: the others
// read their arguments by hand and refuse what they lack themselves.

#include <optional>
#include <string>

#include "agent/core/tool_unit.h"
#include "support/json.h"

namespace quorvex::dispatch {

// The error for a call of `tool` with these arguments, or none when it may run: arguments that are not
// an object, a tool whose schema lists no inputs, a call that names no unknown key, and a call that gives
// at least one input the tool takes all run as they always did.
std::optional<std::string> misnamed_tool_input(const tools::ToolDeclaration& tool, const Json& arguments);

}  // namespace quorvex::dispatch

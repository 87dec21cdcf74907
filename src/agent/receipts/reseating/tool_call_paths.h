#pragma once
// Rewrites the "paths" an earlier tool call asked for, so that a re-seated or unseated call names only the
// files that stay in the conversation.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::tools::wire {

// The arguments text with its existing "paths" members set to the given paths: the top-level one, the one
// of an "arguments" object, and those of the objects in an "actions" array (recursively). No member is
// added. JSON comes back compact (keys in byte order) even when nothing changed; other text unchanged.
std::string set_tool_call_paths(std::string_view arguments, const std::vector<std::string>& paths);

}  // namespace quorvex::tools::wire

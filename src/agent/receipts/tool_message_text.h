#pragma once
// The text of the tool message that answers one tool call: the one place that decides what the model reads
// about a call, from the call's tool result: the redirect of a repeated call, the text its family words of it
// (ToolFamily::message_text), a failure text, or the text of a successful result by its wire kind.

#include <string>
#include <vector>

#include "support/json.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The message text of a tool result; empty when the result has no text of its own. `seated_paths` are the
// paths whose current versions the conversation already holds; with `inline_bodies` set, inspect and
// file-edit results carry their file bodies in the text itself.
std::string render_tool_message_text(const ToolResult& result, const std::vector<std::string>& seated_paths,
                                     bool inline_bodies);

}  // namespace quorvex::tools

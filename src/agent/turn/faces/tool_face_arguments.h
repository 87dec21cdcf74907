#pragma once
// The tool names and arguments a tool-call face is painted from: which offered agent tool a name the
// model wrote stands for, the multi-tool wrapper name, arguments taken out of their envelope, and the
// copy of the arguments a face shows (long texts reduced to their lengths).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// The wire name of the agent tool the trimmed name stands for (its canonical spelling, or the name
// itself); none for a blank name, the multi-tool wrapper or a name the registry does not know.
std::optional<std::string> offered_tool_name(std::string_view name);

// True for "swissarmyknife" in any ASCII letter case (untrimmed).
bool is_multi_tool_wrapper_name(std::string_view name);

// The call's own arguments: the "arguments" object, else the "input" object, else a copy of an object
// without the envelope keys action, toolName, tool, name, arguments and input; else {}. Taken from
// `value`: a caller done with its arguments hands them over.
Json inner_tool_arguments(Json value);

// For an MCP call only the non-blank trimmed texts `server`, `serverName` and `tool`; for any other
// tool (an unknown one too) inner_tool_arguments.
Json face_arguments_for_tool(std::string_view tool_name, Json arguments);

// A deep copy in which each long text member (content, old_text, new_text, ...) is replaced by
// "<key>Chars" holding its length in bytes; such a member that is not a text is dropped. The other
// members are taken from `value`.
Json summarize_face_args(Json value);

// Appends the trimmed text unless it is blank or its ASCII-lower-cased form is already seen; the first
// form of a text is the one kept.
void push_unique_ignoring_case(std::vector<std::string>& texts, std::unordered_set<std::string>& seen,
                               std::string_view text);

}  // namespace quorvex::turn

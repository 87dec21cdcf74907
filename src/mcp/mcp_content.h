#pragma once
// The text of the content items of an MCP tool result, as the agent reads it.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::mcp {

// A text item gives its text unchanged; every other item (image, audio, embedded resource, resource
// link) its JSON form, two-space indented; an item that cannot be written is skipped. The pieces are
// joined by "\n" and the whole is trimmed.
std::string render_mcp_content_text(const std::vector<Json>& items);

}  // namespace quorvex::mcp

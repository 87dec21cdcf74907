#pragma once
// The text of the content items of an MCP tool result, as the agent reads it.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::mcp {

// A text item gives its text unchanged. An item that carries base64 data (an image or audio item's
// `data`, an embedded resource's `blob`) gives a short note instead of the data: its type, what it
// names (the resource's `uri`, the `mimeType`) and the size of the data, e.g.
// "[image: image/png, 1024 bytes, not shown]". Every other item (a text resource, a resource link)
// gives its JSON form, two-space indented; an item that cannot be written is skipped. The pieces are
// joined by "\n" and the whole is trimmed.
std::string render_mcp_content_text(const std::vector<Json>& items);

// True when the text items already carry the structured content, so the agent need not read it
// twice: one of them is that value as JSON text (what a server writes for clients that read no
// structured content), or the value holds nothing but texts (in objects and arrays), at least one
// of them not empty, and each is found in the text items.
bool text_carries_structured_content(const std::vector<Json>& items, const Json& structured);

}  // namespace quorvex::mcp

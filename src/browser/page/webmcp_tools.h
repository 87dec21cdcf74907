#pragma once
// The tools a page registers through WebMCP, as the agent lists them: read from the page's list,
// bounded (40 tools, 240-character descriptions, 800-byte schemas) and written for the model.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::browser {

struct WebMcpTool {
  std::string name;          // trimmed, never empty
  std::string description;   // trimmed, at most 240 characters
  std::string input_schema;  // compact JSON text, at most 800 bytes and "…"
};

inline constexpr std::size_t kMaxWebMcpTools = 40;

// The tools of a page's list (a JSON array of {name, description, inputSchema}); anything else gives
// none. Never fails: malformed members become empty texts or the default schema.
std::vector<WebMcpTool> parse_webmcp_tools(const Json& value);

// The block the page text ends with ("" for no tools); it starts with a line break.
std::string render_webmcp_tools(const std::vector<WebMcpTool>& tools);

}  // namespace quorvex::browser

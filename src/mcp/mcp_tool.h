#pragma once
// One tool of an MCP server, as its `tools/list` gave it.

#include <string>

#include "support/json.h"

namespace quorvex::mcp {

struct McpTool {
  std::string name;
  std::string description;  // empty when the server gave none
  Json input_schema;        // the tool's `inputSchema`; null when none was given
};

}  // namespace quorvex::mcp

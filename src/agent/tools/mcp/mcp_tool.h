#pragma once
// The family of `mcp_call`: a tool of a configured MCP server called; its offer names the servers.

#include <span>
#include <string>
#include <string_view>

#include "agent/core/tool_unit.h"
#include "records/stored/mcp_records.h"

namespace quorvex::tools {

const ToolFamily& mcp_tool_family();

// The description `mcp_call` carries for the configured servers: up to three labels (a server's trimmed
// name, else its trimmed id; servers with a blank id are skipped) and a count of the rest; the row's own
// description when there is no label.
std::string mcp_call_description(std::string_view row_description,
                                 std::span<const records::stored::McpServerPayload> servers);

}  // namespace quorvex::tools

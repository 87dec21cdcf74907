#pragma once
// The argument schema of `mcp_call`, whose `server` property lists the MCP servers configured for the turn.

#include <span>
#include <string>
#include <vector>

#include "records/stored/mcp_records.h"
#include "support/json.h"

namespace quorvex::tools {

// The servers' ids, trimmed, in configured order; blank ids and repeats (byte for byte, letter case
// significant) are left out.
std::vector<std::string> usable_mcp_server_ids(std::span<const records::stored::McpServerPayload> servers);

// The whole `mcp_call` schema. With usable ids `server` carries them as its `enum` and lists them in its
// description; with none it is a plain string.
Json mcp_server_id_schema(std::span<const records::stored::McpServerPayload> servers);

}  // namespace quorvex::tools

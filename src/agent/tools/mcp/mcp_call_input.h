#pragma once
// The arguments the model gives `mcp_call`, and the argument schema it is offered, whose `server`
// lists the MCP servers configured for the turn.
//
// Only what the call reads is typed: the server, the tool and whether the tool's arguments are an
// object; those arguments go to the server as they were given. They are read loosely, as they
// always were: texts trimmed, a value of the wrong type read as not given; a call naming no server
// is answered "mcp.call requires server.".

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/description.h"
#include "records/stored/mcp_records.h"
#include "support/json.h"

namespace quorvex::tools {

struct McpCallInput {
  std::string server;  // trimmed; empty when missing or not a text
  std::string tool;    // the same
  std::optional<std::map<std::string, Json>> arguments;  // when an object
};
const records::RecordDescription<McpCallInput>& describe(records::Tag<McpCallInput>);

// The input the arguments give; arguments that are not an object give the empty input. Never fails.
McpCallInput read_mcp_call_input(const Json& arguments);

// The servers' ids, trimmed, in configured order; blank ids and repeats (byte for byte, letter case
// significant) are left out.
std::vector<std::string> usable_mcp_server_ids(std::span<const records::stored::McpServerPayload> servers);

// The whole `mcp_call` schema. With usable ids `server` carries them as its `enum` and lists them in its
// description; with none it is a plain string.
Json mcp_server_id_schema(std::span<const records::stored::McpServerPayload> servers);

}  // namespace quorvex::tools

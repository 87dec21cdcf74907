#pragma once
// Which MCP servers a turn may reach, by who started it: only a turn the window started counts as
// local; every other origin gets the servers a remote caller may use.

#include "records/stored/mcp_records.h"
#include "records/turn_policy.h"

namespace quorvex::start {

inline records::stored::McpServerOrigin mcp_origin(const records::TurnPolicy& policy) {
  return policy.origin == records::TurnOrigin::kWindow ? records::stored::McpServerOrigin::kLocalWindow
                                                       : records::stored::McpServerOrigin::kRemoteGateway;
}

}  // namespace quorvex::start

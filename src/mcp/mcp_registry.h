#pragma once
// The MCP client sessions by server id. Held behind an asynchronous mutex so
// that a task can keep a session locked across awaits.

#include <map>
#include <memory>
#include <string>

#include "runtime/async_mutex.h"

namespace quorvex::mcp {
class McpClientSession;  // a connected MCP server (the MCP client's)
}  // namespace quorvex::mcp

namespace quorvex::mcp {

struct McpSessions {
  std::map<std::string, std::shared_ptr<mcp::McpClientSession>> by_server;
};

class McpRegistry {
 public:
  runtime::AsyncMutexGuarded<McpSessions> sessions;
};

std::shared_ptr<McpRegistry> new_mcp_registry();

}  // namespace quorvex::mcp

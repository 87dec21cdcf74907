#include "mcp/mcp_registry.h"

namespace quorvex::mcp {

std::shared_ptr<McpRegistry> new_mcp_registry() { return std::make_shared<McpRegistry>(); }

}  // namespace quorvex::mcp

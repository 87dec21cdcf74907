#include "state/mcp_registry.h"

namespace quorvex::state {

std::shared_ptr<McpRegistry> new_mcp_registry() { return std::make_shared<McpRegistry>(); }

}  // namespace quorvex::state

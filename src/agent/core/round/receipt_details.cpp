#include "agent/core/round/receipt_details.h"

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools {

std::string receipt_tool_name(std::string_view name, std::string_view fallback) {
  std::string resolved = canonical_tool_wire_name(name).value_or(trimmed(name));
  return resolved.empty() ? std::string(fallback) : resolved;
}

}  // namespace quorvex::tools

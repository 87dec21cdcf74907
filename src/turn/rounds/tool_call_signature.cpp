#include "turn/rounds/tool_call_signature.h"

#include "tools/tool_wire_text.h"

namespace quorvex::turn {

std::string compute_tool_call_signature(const ExpandedToolCall& call) {
  return tools::compute_tool_call_signature(
      tools::ToolCall{call.id, call.name, call.transport_tool_call_id, call.arguments});
}

}  // namespace quorvex::turn

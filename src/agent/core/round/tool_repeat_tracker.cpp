#include "agent/core/round/tool_repeat_tracker.h"

#include <limits>
#include <utility>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/tool_unit.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {

void note_tool_call_repeat(ToolRepeatTracker& tracker, const ToolCall& call) {
  std::string signature = compute_tool_call_signature(call);
  if (tracker.last_signature && *tracker.last_signature == signature) {
    if (tracker.repeat_count < std::numeric_limits<std::uint32_t>::max()) ++tracker.repeat_count;
  } else {
    tracker.last_signature = std::move(signature);
    tracker.repeat_count = 1;
  }
  const ToolDeclaration* tool = lookup_tool_declaration(call.name);
  if (tool == nullptr || tool->repeat_command_argument.empty()) return;
  if (!call.arguments.is_object()) return;
  const auto command = call.arguments.find(std::string(tool->repeat_command_argument));
  if (command != call.arguments.end() && command->is_string())
    tracker.last_command = command->get<std::string>();
}

}  // namespace quorvex::tools

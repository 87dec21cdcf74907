#include "agent/dispatch/arms/unbuilt_arm.h"

#include <string>

#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"

namespace quorvex::dispatch {

void push_unbuilt_arm(const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  const std::string message = "The tool " + call.name + " is not available yet.";
  tools::push_tool_error_receipt(output, call, tools::build_rejected_tool_result(call, message), message);
}

}  // namespace quorvex::dispatch

#include "agent/loop/wake/unoffered_calls.h"

#include <string>
#include <utility>

#include "agent/core/round/tool_receipt.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_call.h"
#include "agent/turn/rounds/tool_call_salvage.h"

namespace quorvex::host_turn {

std::vector<turn::ExpandedToolCall> unoffered_calls(const turn::ToolCallExpansion& expansion) {
  std::vector<turn::ExpandedToolCall> calls;
  for (const turn::ToolCallExpandNote& note : expansion.notes) {
    if (note.reason != turn::kActionNotAvailable) continue;
    const std::string& name = note.action_name.empty() ? note.transport_name : note.action_name;
    calls.push_back({note.transport_tool_call_id, name, note.transport_tool_call_id, Json::object(), false});
  }
  return calls;
}

std::vector<tools::ToolReceipt> unoffered_call_refusals(const turn::ToolCallExpansion& expansion) {
  std::vector<tools::ToolReceipt> receipts;
  for (const turn::ExpandedToolCall& unoffered : unoffered_calls(expansion)) {
    const std::string& name = unoffered.name;
    const tools::ToolCall call{unoffered.id, name, unoffered.id, Json::object()};
    const std::string message = "The model asked for `" + name + "`, a tool it was not given here; the call was refused.";
    tools::ToolReceipt receipt = tools::build_tool_error_receipt(call, message);
    tools::mark_policy_refusal(receipt);
    receipts.push_back(std::move(receipt));
  }
  return receipts;
}

}  // namespace quorvex::host_turn

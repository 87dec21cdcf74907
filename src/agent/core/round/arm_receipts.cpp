#include "agent/core/round/arm_receipts.h"

#include <typeinfo>
#include <utility>

#include "agent/core/round/tool_receipts.h"

namespace quorvex::tools {

ToolReceipt build_outcome_receipt(const ToolCall& call, std::string_view status, std::string label, std::string result,
                                  Json observation, std::string_view wire_kind) {
  ToolReceipt receipt = tools::tool_receipt_head(call);
  receipt.status = std::string(status);
  receipt.label = std::move(label);
  receipt.result = std::move(result);
  receipt.observation = std::move(observation);
  receipt.metadata = Json{{"workspaceRuntime", true}};
  tools::set_receipt_wire_kind(receipt, wire_kind);
  return receipt;
}

std::string failure_text(const std::exception& error) {
  std::string text = error.what();
  return text.empty() ? std::string(typeid(error).name()) : text;
}

}  // namespace quorvex::tools

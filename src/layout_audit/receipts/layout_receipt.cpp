#include "layout_audit/receipts/layout_receipt.h"

#include "layout_audit/core/node_tests.h"

namespace quorvex::layout_audit {

std::string_view receipt_kind_text(ReceiptKind kind) {
  switch (kind) {
    case ReceiptKind::kBreak: return "break";
    case ReceiptKind::kSmell: return "smell";
    case ReceiptKind::kRecipe: return "recipe";
    case ReceiptKind::kStructure: return "structure";
    case ReceiptKind::kPass: return "pass";
    case ReceiptKind::kMeta: return "meta";
  }
  return "meta";
}

void add_receipt(LayoutReceipts& out, ReceiptKind kind, std::string_view rule, std::string detail) {
  out.push_back(LayoutReceipt{kind, std::string(rule), std::move(detail)});
}

RuleInput make_rule_input(const LayoutSnapshot& snapshot, const LayoutAuditConfig& config) {
  RuleInput in{snapshot, config, {}, {}};
  for (const LayoutNode& node : snapshot.nodes) {
    if (!is_in_view(node, snapshot.viewport.width, snapshot.viewport.height)) continue;
    in.in_view.push_back(&node);
    if (is_actionable(node)) in.actionable.push_back(&node);
  }
  return in;
}

bool in_view(const RuleInput& in, const LayoutNode& node) {
  return is_in_view(node, in.snapshot.viewport.width, in.snapshot.viewport.height);
}

}  // namespace quorvex::layout_audit

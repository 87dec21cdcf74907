#include "layout_audit/receipts/layout_receipt.h"

#include "layout_audit/node_tests.h"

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

bool in_view(const RuleInput& in, const LayoutNode& node) {
  return is_in_view(node, in.snapshot.viewport.width, in.snapshot.viewport.height);
}

}  // namespace quorvex::layout_audit

#pragma once
// One finding of the design rules: a kind, the rule's name and one line of detail.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout_audit/core/audit_settings.h"
#include "layout_audit/core/layout_snapshot.h"

namespace quorvex::layout_audit {

enum class ReceiptKind : std::uint8_t {
  kBreak = 0,      // the page is broken for a reader here
  kSmell = 1,      // a design weakness
  kRecipe = 2,     // a stock design pattern
  kStructure = 3,  // a neutral observation of the layout
  kPass = 4,       // a check the page passes
  kMeta = 5,       // facts about the page
};

// "break", "smell", "recipe", "structure", "pass", "meta".
std::string_view receipt_kind_text(ReceiptKind kind);

struct LayoutReceipt {
  ReceiptKind kind = ReceiptKind::kMeta;
  std::string rule;
  std::string detail;
};

using LayoutReceipts = std::vector<LayoutReceipt>;

// What every rule step reads: the snapshot, the settings and the node lists several rules share.
struct RuleInput {
  const LayoutSnapshot& snapshot;
  const LayoutAuditConfig& config;
  std::vector<const LayoutNode*> in_view;     // the nodes in the viewport, in snapshot order
  std::vector<const LayoutNode*> actionable;  // those of them that are controls
};
RuleInput make_rule_input(const LayoutSnapshot& snapshot, const LayoutAuditConfig& config);

// Appends one receipt.
void add_receipt(LayoutReceipts& out, ReceiptKind kind, std::string_view rule, std::string detail);
// Whether the node is in the snapshot's viewport.
bool in_view(const RuleInput& in, const LayoutNode& node);

}  // namespace quorvex::layout_audit

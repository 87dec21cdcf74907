#pragma once
// Every design rule once, in a fixed order, over one snapshot; the receipts in the order made.
// Never empty: the last receipt is always the page's colour scheme.

#include "layout_audit/receipts/layout_receipt.h"

namespace quorvex::layout_audit {

LayoutReceipts collect_layout_receipts(const LayoutSnapshot& snapshot, const LayoutAuditConfig& config);

}  // namespace quorvex::layout_audit

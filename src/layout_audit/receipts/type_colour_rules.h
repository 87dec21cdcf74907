#pragma once
// The rules on type and colour: prose size and measure, the type scale, the heading-to-body ratio,
// tracked uppercase labels, monospace controls, gradient heading text, the contrast floor, a
// transparent page background and gray text on a saturated surface.

#include "layout_audit/receipts/layout_receipt.h"

namespace quorvex::layout_audit {

void add_prose_rules(const RuleInput& in, LayoutReceipts& out);    // body-size or measure
void add_role_collapse(const RuleInput& in, LayoutReceipts& out);  // no hierarchy, then no scale
void add_adjacent_ratio(const RuleInput& in, LayoutReceipts& out);
void add_tracked_eyebrow(const RuleInput& in, LayoutReceipts& out);
void add_mono_costume(const RuleInput& in, LayoutReceipts& out);
void add_gradient_text(const RuleInput& in, LayoutReceipts& out);
void add_contrast_fail(const RuleInput& in, LayoutReceipts& out);
void add_transparent_root(const RuleInput& in, LayoutReceipts& out);
void add_gray_on_chroma(const RuleInput& in, LayoutReceipts& out);

}  // namespace quorvex::layout_audit

#pragma once
// The rules on painted boxes (borders, shadows, padding, backdrop filters, corner radii), scroll
// containers, animation and the colour scheme.

#include "layout_audit/receipts/layout_receipt.h"

namespace quorvex::layout_audit {

void add_nested_cards(const RuleInput& in, LayoutReceipts& out);
void add_hairline_plus_halo(const RuleInput& in, LayoutReceipts& out);
void add_one_spacing_everywhere(const RuleInput& in, LayoutReceipts& out);
void add_glass_stack(const RuleInput& in, LayoutReceipts& out);
// scrollbar-native or scrollbar-themed per overflowing scroll container.
void add_scrollbar_rules(const RuleInput& in, LayoutReceipts& out);
void add_radius_as_container(const RuleInput& in, LayoutReceipts& out);
void add_cloned_entrance(const RuleInput& in, LayoutReceipts& out);
void add_motion_unreduced(const RuleInput& in, LayoutReceipts& out);
// Always, the last receipt.
void add_color_scheme(const RuleInput& in, LayoutReceipts& out);

}  // namespace quorvex::layout_audit

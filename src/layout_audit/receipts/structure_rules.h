#pragma once
// The rules on layout structure and controls: collapsed layouts, columns and gutters, overlapping,
// crowded, overflowing, small, unfocusable and unnamed controls, and the card-grid,
// repeated-section, hero-pair and numbered-section patterns.

#include "layout_audit/receipts/layout_receipt.h"

namespace quorvex::layout_audit {

void add_origin_collapse(const RuleInput& in, LayoutReceipts& out);
// column / ragged-column / every-row-boxed per column, gutter / no-gutter per pair, two-scales.
void add_column_rules(const RuleInput& in, LayoutReceipts& out);
void add_hit_overlap(const RuleInput& in, LayoutReceipts& out);
void add_edge_flush(const RuleInput& in, LayoutReceipts& out);
void add_below_fold(const RuleInput& in, LayoutReceipts& out);
void add_horizontal_overflow(const RuleInput& in, LayoutReceipts& out);
void add_paint_without_name(const RuleInput& in, LayoutReceipts& out);
void add_target_size(const RuleInput& in, LayoutReceipts& out);
void add_focus_killed(const RuleInput& in, LayoutReceipts& out);
void add_missing_name(const RuleInput& in, LayoutReceipts& out);
// icon-heading-copy-grid then identical-section, group by group.
void add_sibling_group_rules(const RuleInput& in, LayoutReceipts& out);
void add_primary_ghost_pair(const RuleInput& in, LayoutReceipts& out);
void add_numbered_sections(const RuleInput& in, LayoutReceipts& out);

}  // namespace quorvex::layout_audit

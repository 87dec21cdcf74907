#include "layout_audit/receipts/collect_receipts.h"

#include "layout_audit/receipts/paint_motion_rules.h"
#include "layout_audit/receipts/structure_rules.h"
#include "layout_audit/receipts/type_colour_rules.h"

namespace quorvex::layout_audit {

LayoutReceipts collect_layout_receipts(const LayoutSnapshot& snapshot, const LayoutAuditConfig& config) {
  const RuleInput in = make_rule_input(snapshot, config);
  LayoutReceipts out;
  add_origin_collapse(in, out);
  add_column_rules(in, out);
  add_hit_overlap(in, out);
  add_edge_flush(in, out);
  add_below_fold(in, out);
  add_horizontal_overflow(in, out);
  add_paint_without_name(in, out);
  add_nested_cards(in, out);
  add_hairline_plus_halo(in, out);
  add_one_spacing_everywhere(in, out);
  add_prose_rules(in, out);
  add_role_collapse(in, out);
  add_adjacent_ratio(in, out);
  add_tracked_eyebrow(in, out);
  add_mono_costume(in, out);
  add_gradient_text(in, out);
  add_contrast_fail(in, out);
  add_transparent_root(in, out);
  add_gray_on_chroma(in, out);
  add_glass_stack(in, out);
  add_scrollbar_rules(in, out);
  add_target_size(in, out);
  add_focus_killed(in, out);
  add_missing_name(in, out);
  add_radius_as_container(in, out);
  add_cloned_entrance(in, out);
  add_motion_unreduced(in, out);
  add_sibling_group_rules(in, out);
  add_primary_ghost_pair(in, out);
  add_numbered_sections(in, out);
  add_color_scheme(in, out);
  return out;
}

}  // namespace quorvex::layout_audit

#pragma once
// The audit's one settings record: every threshold the occupancy map and the receipt rules compare
// against, and the size of the map. A constant built into the program; nothing changes it.
//
// `min_repeat` is read by the every-row-boxed and hairline-plus-halo rules only. The nested-cards
// rule reports any pair of bordered boxes one inside the other, and one-spacing-everywhere needs
// three sections, as those rules state; they do not read `min_repeat`.

#include <cstdint>

namespace quorvex::layout_audit {

struct LayoutAuditConfig {
  double min_body_font = 16.0;
  double min_measure = 45.0;
  double max_measure = 75.0;
  double min_contrast = 4.5;
  double min_contrast_large = 3.0;
  double min_heading_ratio = 1.25;
  double max_column_x_std = 8.0;
  double min_gutter = 12.0;
  double edge_margin = 8.0;
  double min_target_size = 24.0;
  std::uint64_t min_origin_pile = 3;
  std::uint64_t min_repeat = 4;
  std::uint64_t min_shared_animation = 4;
  std::uint64_t max_font_sizes = 8;
  std::uint64_t min_font_sizes = 3;
  double min_shade_width = 80.0;
  std::uint32_t grid_cols = 96;
  std::uint32_t grid_rows = 32;
  std::uint32_t min_sibling_count = 3;
};

inline constexpr LayoutAuditConfig kLayoutAuditConfig{};

}  // namespace quorvex::layout_audit

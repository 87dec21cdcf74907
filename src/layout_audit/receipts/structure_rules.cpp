#include "layout_audit/receipts/structure_rules.h"

#include <algorithm>
#include <cmath>

#include "layout_audit/core/css_color.h"
#include "layout_audit/core/geometry_columns.h"
#include "layout_audit/core/node_tests.h"
#include "layout_audit/core/report_text.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::layout_audit {
namespace {

// Left edges of one column lie at most this far right of its leftmost control.
constexpr double kColumnTolerance = 24.0;
// A control at least this wide is large.
constexpr double kLargeControlWidth = 80.0;

const std::vector<const LayoutNode*>& actionable_nodes(const RuleInput& in) { return in.actionable; }

std::vector<const LayoutNode*> large_controls(const RuleInput& in) {
  std::vector<const LayoutNode*> nodes;
  for (const LayoutNode* node : actionable_nodes(in)) {
    if (node->w >= kLargeControlWidth) nodes.push_back(node);
  }
  return nodes;
}

std::string count_text(std::size_t n) { return std::to_string(n); }

double chroma(const CssColor& c) { return (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b})) / 255.0; }

}  // namespace

void add_origin_collapse(const RuleInput& in, LayoutReceipts& out) {
  std::size_t pinned = 0;
  for (const LayoutNode* node : actionable_nodes(in)) {
    if (node->x < 4 && node->y < 4) ++pinned;
  }
  if (pinned >= in.config.min_origin_pile) {
    add_receipt(out, ReceiptKind::kBreak, "origin-collapse", count_text(pinned) + " actionables pinned near (0,0)");
  }
}

void add_column_rules(const RuleInput& in, LayoutReceipts& out) {
  const std::vector<const LayoutNode*> large = large_controls(in);
  if (large.empty()) return;
  const std::vector<XCluster> clusters = layout_geometry_stats(large, kColumnTolerance);
  std::vector<ColumnStats> stats;
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    const ColumnStats s = column_stats(clusters[k]);
    stats.push_back(s);
    add_receipt(out, ReceiptKind::kStructure, "column",
        count_text(s.count) + " controls at x\u2248" + fixed(s.anchor_x, 0) + "  x-std=" + fixed(s.x_std, 2) +
            "px  row-pitch\u2248" + fixed(s.row_pitch, 1) + "px");
    if (s.x_std > in.config.max_column_x_std && s.count > 2) {
      add_receipt(out, ReceiptKind::kSmell, "ragged-column",
          "column " + count_text(k + 1) + " x-std " + fixed(s.x_std, 1) + "px \u2014 rows not aligned");
    }
    const std::vector<const LayoutNode*>& members = clusters[k].members;
    const bool boxed = std::all_of(members.begin(), members.end(), [](const LayoutNode* m) { return m->bw > 0; });
    if (s.count >= in.config.min_repeat && boxed) {
      add_receipt(out, ReceiptKind::kSmell, "every-row-boxed",
          count_text(s.count) + "/" + count_text(s.count) + " stacked controls have a " + fixed(members.front()->bw, 0) +
              "px border, radius " + fixed(members.front()->radius, 0));
    }
  }
  for (std::size_t k = 0; k + 1 < clusters.size(); ++k) {
    const double gap = cluster_gap(clusters[k], clusters[k + 1]);
    add_receipt(out, ReceiptKind::kStructure, "gutter",
        fixed(gap, 0) + "px between x-clusters " + fixed(stats[k].anchor_x, 0) + " and " +
            fixed(stats[k + 1].anchor_x, 0));
    if (gap < in.config.min_gutter) {
      add_receipt(out, ReceiptKind::kSmell, "no-gutter", "clusters collide or kiss (" + fixed(gap, 0) + "px)");
    }
  }
  const std::size_t small = actionable_nodes(in).size() - large.size();
  if (small > 0) {
    add_receipt(out, ReceiptKind::kStructure, "two-scales",
        count_text(large.size()) + " large controls, " + count_text(small) + " small hits");
  }
}

void add_hit_overlap(const RuleInput& in, LayoutReceipts& out) {
  const std::vector<const LayoutNode*>& nodes = actionable_nodes(in);
  auto within = [](const LayoutNode& inner, const LayoutNode& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.x + inner.w <= outer.x + outer.w + 1 &&
           inner.y + inner.h <= outer.y + outer.h + 1;
  };
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const LayoutNode& a = *nodes[i];
    const double area_a = a.w * a.h;
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      const LayoutNode& b = *nodes[j];
      const double area_b = b.w * b.h;
      const double smaller = std::min(area_a, area_b);
      if (!(smaller > 0)) continue;
      const double across = std::max(0.0, std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x));
      const double down = std::max(0.0, std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y));
      const double ratio = across * down / smaller;
      const bool nested = (area_b < 0.98 * area_a && within(b, a)) || (area_a < 0.98 * area_b && within(a, b));
      if (nested ? (a.w < 80 && b.w < 80 && ratio > 0.8) : ratio > 0.45) ++pairs;
    }
  }
  if (pairs > 0) add_receipt(out, ReceiptKind::kSmell, "hit-overlap", count_text(pairs) + " overlapping actionable pairs");
}

void add_edge_flush(const RuleInput& in, LayoutReceipts& out) {
  const double margin = in.config.edge_margin;
  const double width = in.snapshot.viewport.width;
  std::size_t flush = 0;
  for (const LayoutNode* node : large_controls(in)) {
    if (node->x < margin || node->x + node->w > width - margin) ++flush;
  }
  if (flush > 0) {
    add_receipt(out, ReceiptKind::kSmell, "edge-flush",
        count_text(flush) + " large controls within " + fixed(margin, 0) + "px of the viewport edge");
  }
}

void add_below_fold(const RuleInput& in, LayoutReceipts& out) {
  std::size_t below = 0;
  for (const LayoutNode* node : actionable_nodes(in)) {
    if (node->y + node->h > in.snapshot.viewport.height) ++below;
  }
  if (below > 0) {
    add_receipt(out, ReceiptKind::kStructure, "below-fold", count_text(below) + " actionables extend past the viewport");
  }
}

void add_horizontal_overflow(const RuleInput& in, LayoutReceipts& out) {
  const Viewport& v = in.snapshot.viewport;
  if (v.scrollW > v.clientW + 2) {
    add_receipt(out, ReceiptKind::kBreak, "horizontal-overflow",
        "document scrollWidth " + fixed(v.scrollW, 0) + " > clientWidth " + fixed(v.clientW, 0));
  }
}

void add_paint_without_name(const RuleInput& in, LayoutReceipts& out) {
  std::size_t nameless = 0;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (in_view(in, node) && node.tag == "path" && node.w < 40 && node.text.empty()) ++nameless;
  }
  if (nameless > 7) {
    add_receipt(out, ReceiptKind::kSmell, "paint-without-name",
        count_text(nameless) + " small graphics have geometry but no accessible name");
  }
}

void add_target_size(const RuleInput& in, LayoutReceipts& out) {
  std::size_t small = 0;
  for (const LayoutNode* node : actionable_nodes(in)) {
    if (in.config.min_target_size > std::min(node->w, node->h) + 0.01) ++small;
  }
  if (small > 0) {
    add_receipt(out, ReceiptKind::kSmell, "target-size",
        count_text(small) + " actionables smaller than " + fixed(in.config.min_target_size, 0) +
            "px on the short side");
  }
}

void add_focus_killed(const RuleInput& in, LayoutReceipts& out) {
  std::size_t probed = 0;
  std::size_t hidden = 0;
  for (const LayoutNode* node : actionable_nodes(in)) {
    if (!node->focusRing) continue;
    ++probed;
    if (!*node->focusRing) ++hidden;
  }
  if (hidden > 0) {
    add_receipt(out, hidden == probed ? ReceiptKind::kBreak : ReceiptKind::kSmell, "focus-killed",
        count_text(hidden) + "/" + count_text(probed) + " probed actionables show no focus ring");
  }
}

void add_missing_name(const RuleInput& in, LayoutReceipts& out) {
  std::size_t nameless = 0;
  for (const LayoutNode* node : actionable_nodes(in)) {
    if (trim_white_space(node->text).empty() && node->w >= 18) ++nameless;
  }
  if (nameless > 0) {
    add_receipt(out, ReceiptKind::kSmell, "missing-name", count_text(nameless) + " actionables have empty accessible name");
  }
}

void add_sibling_group_rules(const RuleInput& in, LayoutReceipts& out) {
  for (const SiblingGroup& group : in.snapshot.siblingGroups) {
    if (group.count < in.config.min_sibling_count) continue;
    const bool graphic_cards = std::all_of(group.inner.begin(), group.inner.end(), [](const SiblingInner& s) {
      return s.headings != 0 && s.imgs != 0;
    });
    if (group.count <= 4 && graphic_cards) {
      add_receipt(out, ReceiptKind::kRecipe, "icon-heading-copy-grid",
          count_text(group.count) + " equal-width siblings (~" + fixed(group.meanW, 0) +
              "px) each with heading+graphic");
    }
    const bool treated = std::all_of(group.inner.begin(), group.inner.end(),
                                     [](const SiblingInner& s) { return s.bw > 0 || s.shadow; });
    if (treated && group.count >= 3) {
      add_receipt(out, ReceiptKind::kRecipe, "identical-section",
          count_text(group.count) + " equal siblings share border/shadow treatment at y\u2248" + fixed(group.y, 0));
    }
  }
}

void add_primary_ghost_pair(const RuleInput& in, LayoutReceipts& out) {
  const LayoutNode* h1 = nullptr;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (in_view(in, node) && node.tag == "h1") {
      h1 = &node;
      break;
    }
  }
  if (!h1) return;
  std::vector<const LayoutNode*> hero;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node) || !(node.tag == "button" || node.role == "button")) continue;
    if (std::fabs(node.y - h1->y) < 280 && node.w >= 80) hero.push_back(&node);
  }
  if (hero.size() != 2) return;
  std::size_t filled = 0;
  std::size_t ghosts = 0;
  for (const LayoutNode* button : hero) {
    const std::optional<CssColor> bg = parse_css_color(button->bg);
    if (bg && bg->a >= 0.05 && chroma(*bg) > 0.05) ++filled;
    if (button->bw > 0 && (!bg || bg->a < 0.05 || chroma(*bg) < 0.05)) ++ghosts;
  }
  if (filled == 1 && ghosts == 1) {
    add_receipt(out, ReceiptKind::kRecipe, "primary-ghost-pair",
        "hero region has exactly one filled button and one bordered ghost");
  }
}

void add_numbered_sections(const RuleInput& in, LayoutReceipts& out) {
  std::size_t markers = 0;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node)) continue;
    const std::string_view text = trim_white_space(node.text);
    if (text.empty() || text.size() > 4 || text.front() != '0') continue;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) ++markers;
  }
  if (markers > 2) {
    add_receipt(out, ReceiptKind::kRecipe, "numbered-sections",
        count_text(markers) + " decorative numeric markers (01 / 02 / \u2026)");
  }
}

}  // namespace quorvex::layout_audit

#include "layout_audit/receipts/paint_motion_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "layout_audit/core/node_tests.h"
#include "layout_audit/core/report_text.h"
#include "support/text.h"

namespace quorvex::layout_audit {
namespace {

const std::vector<const LayoutNode*>& in_view_nodes(const RuleInput& in) { return in.in_view; }

}  // namespace

void add_nested_cards(const RuleInput& in, LayoutReceipts& out) {
  std::vector<const LayoutNode*> bordered;
  for (const LayoutNode* node : in_view_nodes(in)) {
    if (node->bw > 0) bordered.push_back(node);
  }
  std::size_t pairs = 0;
  for (const LayoutNode* outer : bordered) {
    for (const LayoutNode* inner : bordered) {
      if (inner == outer) continue;
      const LayoutNode& o = *outer;
      const LayoutNode& i = *inner;
      if (i.x >= o.x - 2 && i.y >= o.y - 2 && i.x + i.w <= o.x + o.w + 2 && i.y + i.h <= o.y + o.h + 2 && i.w >= 80 &&
          o.w * o.h * 0.98 > i.w * i.h) {
        ++pairs;
      }
    }
  }
  if (pairs > 0) {
    add_receipt(out, ReceiptKind::kSmell, "nested-cards",
        std::to_string(pairs) + " bordered nodes sit inside another bordered node");
  }
}

void add_hairline_plus_halo(const RuleInput& in, LayoutReceipts& out) {
  std::size_t count = 0;
  for (const LayoutNode* node : in_view_nodes(in)) {
    if (node->bw > 0 && node->bw <= 1 && node->w >= 80 && node->shadow.find("px") != std::string::npos) ++count;
  }
  if (count >= in.config.min_repeat) {
    add_receipt(out, ReceiptKind::kSmell, "hairline-plus-halo",
        std::to_string(count) + " large nodes combine a hairline border with a drop shadow");
  }
}

void add_one_spacing_everywhere(const RuleInput& in, LayoutReceipts& out) {
  std::vector<double> paddings;
  for (const LayoutNode* node : in_view_nodes(in)) {
    const bool section = node->tag == "section" || node->tag == "article" || node->role == "article";
    if (!section || node->pad.empty()) continue;
    paddings.push_back(*std::min_element(node->pad.begin(), node->pad.end()));
  }
  if (paddings.size() < 3) return;
  const double bucket = std::round(2 * paddings.front());
  const bool shared = std::all_of(paddings.begin(), paddings.end(), [&](double p) {
    const double b = std::round(2 * p);
    return b == bucket || (std::isnan(b) && std::isnan(bucket));
  });
  if (shared) {
    add_receipt(out, ReceiptKind::kSmell, "one-spacing-everywhere",
        std::to_string(paddings.size()) + " sections share a single padding min " + fixed(paddings.front(), 0) + "px");
  }
}

void add_glass_stack(const RuleInput& in, LayoutReceipts& out) {
  std::size_t count = 0;
  for (const LayoutNode* node : in_view_nodes(in)) {
    const std::string_view backdrop = trim_white_space(node->backdrop);
    if (!backdrop.empty() && backdrop != "none" && node->bw > 0 && node->w >= 80) ++count;
  }
  if (count > 2) {
    add_receipt(out, ReceiptKind::kRecipe, "glass-stack",
        std::to_string(count) + " large nodes combine backdrop-filter, fill, and border");
  }
}

void add_scrollbar_rules(const RuleInput& in, LayoutReceipts& out) {
  for (const Scroller& s : in.snapshot.scrollers) {
    if (!(s.scrollH > s.clientH + 2 || s.scrollW > s.clientW + 2)) continue;
    const std::string& label = s.className.empty() ? s.tag : s.className;
    const std::string_view colour = trim_white_space(s.sbc);
    const bool native = colour.empty() || colour == "auto";
    add_receipt(out, native ? ReceiptKind::kSmell : ReceiptKind::kPass, native ? "scrollbar-native" : "scrollbar-themed",
        label + " " + fixed(s.w, 0) + "x" + fixed(s.h, 0) + " overflow=" + s.oy + " scrollbar-width=" + s.sbw +
            " scrollbar-color=" + s.sbc);
  }
}

void add_radius_as_container(const RuleInput& in, LayoutReceipts& out) {
  std::size_t count = 0;
  for (const LayoutNode* node : in_view_nodes(in)) {
    if (node->w >= 80 && node->h >= 40 && node->radius >= 0.45 * std::min(node->w, node->h) &&
        (is_heading(*node) || node->text.size() > 40)) {
      ++count;
    }
  }
  if (count > 0) {
    add_receipt(out, ReceiptKind::kSmell, "radius-as-container",
        std::to_string(count) + " content nodes use pill radii as containers");
  }
}

void add_cloned_entrance(const RuleInput& in, LayoutReceipts& out) {
  const std::vector<std::string>& names = in.snapshot.animNames;
  if (names.empty()) return;
  std::map<std::string_view, std::size_t> counts;
  for (const std::string& name : names) ++counts[name];
  // Of names with the same highest count, the one the list names first.
  std::string_view top;
  std::size_t most = 0;
  for (const std::string& name : names) {
    const std::size_t n = counts[name];
    if (n > most) {
      most = n;
      top = name;
    }
  }
  if (most >= in.config.min_shared_animation) {
    add_receipt(out, ReceiptKind::kRecipe, "cloned-entrance",
        std::to_string(most) + " elements share animation `" + std::string(top) + "`");
  }
}

void add_motion_unreduced(const RuleInput& in, LayoutReceipts& out) {
  if (!in.snapshot.animNames.empty() && !in.snapshot.viewport.reducedMotionRule) {
    add_receipt(out, ReceiptKind::kSmell, "motion-unreduced",
        "animations present with no prefers-reduced-motion rule in adopted sheets");
  }
}

void add_color_scheme(const RuleInput& in, LayoutReceipts& out) {
  const Viewport& v = in.snapshot.viewport;
  add_receipt(out, ReceiptKind::kMeta, "color-scheme", "scheme=" + v.colorScheme + " body-bg=" + v.bg + " body-fg=" + v.fg);
}

}  // namespace quorvex::layout_audit

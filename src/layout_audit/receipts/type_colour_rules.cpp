#include "layout_audit/receipts/type_colour_rules.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <set>

#include "layout_audit/core/css_color.h"
#include "layout_audit/core/node_tests.h"
#include "layout_audit/core/report_text.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::layout_audit {
namespace {

// A letter spacing without its trailing "px" units as a decimal number (sign, digits with an
// optional point, optional exponent); none when it reads as anything else.
std::optional<double> tracking_number(std::string_view tracking) {
  while (tracking.size() >= 2 && tracking.substr(tracking.size() - 2) == "px") tracking.remove_suffix(2);
  if (!tracking.empty() && tracking.front() == '+') tracking.remove_prefix(1);
  std::string_view body = tracking;
  if (!body.empty() && body.front() == '-') body.remove_prefix(1);
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) return std::nullopt;
  double value = 0;
  const auto parsed = std::from_chars(tracking.data(), tracking.data() + tracking.size(), value);
  if (parsed.ec != std::errc{} || parsed.ptr != tracking.data() + tracking.size()) return std::nullopt;
  return value;
}

bool visible_colour(const std::optional<CssColor>& colour) { return colour && colour->a >= 0.05; }

}  // namespace

void add_prose_rules(const RuleInput& in, LayoutReceipts& out) {
  const LayoutAuditConfig& c = in.config;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node) || !is_prose(node) || !(node.font > 0)) continue;
    if (c.min_body_font > node.font + 0.01) {
      add_receipt(out, ReceiptKind::kSmell, "body-size",
          "prose at " + fixed(node.font, 0) + "px (floor " + fixed(c.min_body_font, 0) + "px)");
      return;
    }
    if (node.w > 120) {
      const double measure = 2 * node.w / node.font;
      if (measure < c.min_measure || measure > c.max_measure) {
        add_receipt(out, ReceiptKind::kSmell, "measure",
            "prose measure \u2248" + fixed(measure, 0) + "ch (target " + fixed(c.min_measure, 0) + "\u2013" +
                fixed(c.max_measure, 0) + ")");
        return;
      }
    }
  }
}

void add_role_collapse(const RuleInput& in, LayoutReceipts& out) {
  std::set<double> keys;
  bool heading = false;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node)) continue;
    heading = heading || is_heading(node);
    if (node.font >= 10 && !node.text.empty()) keys.insert(std::round(node.font));
  }
  const std::size_t n = keys.size();
  if (heading && n < in.config.min_font_sizes) {
    add_receipt(out, ReceiptKind::kSmell, "role-collapse",
        std::to_string(n) + " unique font sizes on a page with headings \u2014 no type hierarchy");
  }
  if (n > in.config.max_font_sizes) {
    add_receipt(out, ReceiptKind::kSmell, "role-collapse", std::to_string(n) + " unique font sizes \u2014 no scale");
  }
}

void add_adjacent_ratio(const RuleInput& in, LayoutReceipts& out) {
  for (const LayoutNode& heading : in.snapshot.nodes) {
    if (!in_view(in, heading) || !is_heading(heading)) continue;
    for (const LayoutNode& para : in.snapshot.nodes) {
      if (!in_view(in, para) || para.tag != "p" || !(para.y >= heading.y && para.y < heading.y + 200)) continue;
      if (!(para.font > 0)) continue;
      if (heading.font > 0) {
        const double ratio = heading.font / para.font;
        if (ratio < in.config.min_heading_ratio) {
          add_receipt(out, ReceiptKind::kSmell, "adjacent-ratio",
              "heading " + fixed(heading.font, 0) + "px vs body " + fixed(para.font, 0) + "px (ratio " +
                  fixed(ratio, 2) + ")");
          return;
        }
      }
      break;
    }
  }
}

void add_tracked_eyebrow(const RuleInput& in, LayoutReceipts& out) {
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node) || node.transform != "uppercase" || node.text.size() < 2 || node.text.size() > 32) continue;
    if (node.tracking.empty() || node.tracking == "normal" || !(node.font > 0)) continue;
    const std::optional<double> tracking = tracking_number(node.tracking);
    if (!tracking || !(*tracking / node.font > 0.1)) continue;
    for (const LayoutNode& h1 : in.snapshot.nodes) {
      if (h1.tag == "h1" && in_view(in, h1)) {
        add_receipt(out, ReceiptKind::kRecipe, "tracked-eyebrow", "uppercase tracked label sits with an h1");
        break;
      }
    }
    return;
  }
}

void add_mono_costume(const RuleInput& in, LayoutReceipts& out) {
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node) || !is_actionable(node) || ascii_lower(node.family).find("mono") == std::string::npos) {
      continue;
    }
    if (node.tag == "code") continue;
    add_receipt(out, ReceiptKind::kSmell, "mono-costume", "monospace on non-code controls");
    return;
  }
}

void add_gradient_text(const RuleInput& in, LayoutReceipts& out) {
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (in_view(in, node) && is_heading(node) && ascii_lower(node.clip).find("text") != std::string::npos) {
      add_receipt(out, ReceiptKind::kRecipe, "gradient-text", "heading uses background-clip:text");
      return;
    }
  }
}

void add_contrast_fail(const RuleInput& in, LayoutReceipts& out) {
  std::size_t failing = 0;
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node) || node.text.size() < 4 || !(node.font >= 10)) continue;
    const std::optional<CssColor> fg = parse_css_color(node.color);
    const std::optional<CssColor> bg = parse_css_color(node.paintedBg);
    if (!visible_colour(fg) || !visible_colour(bg)) continue;
    const double ratio = contrast_ratio(*fg, *bg);
    const double floor =
        node.font >= 24 || node.weight >= 700 ? in.config.min_contrast_large : in.config.min_contrast;
    if (!(floor > ratio + 0.05)) continue;
    if (failing++ == 0) {
      add_receipt(out, ReceiptKind::kBreak, "contrast-fail",
          fixed(ratio, 1) + ":1 for \"" + std::string(first_chars(node.text, 32)) + "\" (floor " + fixed(floor, 1) +
              ":1)");
    }
  }
  if (failing >= 2) {
    add_receipt(out, ReceiptKind::kBreak, "contrast-fail", std::to_string(failing) + " text nodes below contrast floor");
  }
}

void add_transparent_root(const RuleInput& in, LayoutReceipts& out) {
  const std::optional<CssColor> bg = parse_css_color(in.snapshot.viewport.bg);
  if (bg && bg->a < 0.05) {
    add_receipt(out, ReceiptKind::kSmell, "transparent-root", "body background is " + in.snapshot.viewport.bg);
  }
}

void add_gray_on_chroma(const RuleInput& in, LayoutReceipts& out) {
  for (const LayoutNode& node : in.snapshot.nodes) {
    if (!in_view(in, node) || node.text.empty()) continue;
    const std::optional<CssColor> fg = parse_css_color(node.color);
    if (!visible_colour(fg)) continue;
    if (!(std::fabs(fg->r - fg->g) < 12 && std::fabs(fg->g - fg->b) < 12 && std::fabs(fg->r - fg->b) < 12)) continue;
    const std::optional<CssColor> bg = parse_css_color(node.paintedBg);
    if (!visible_colour(bg)) continue;
    const double chroma = (std::max({bg->r, bg->g, bg->b}) - std::min({bg->r, bg->g, bg->b})) / 255.0;
    if (!(chroma > 0.25)) continue;
    add_receipt(out, ReceiptKind::kSmell, "gray-on-chroma", "neutral gray text on a high-chroma surface");
    return;
  }
}

}  // namespace quorvex::layout_audit

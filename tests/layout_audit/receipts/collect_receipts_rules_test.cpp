// The design rules: each rule's receipts (kind and detail) on small snapshots, and the run order.

#include <gtest/gtest.h>

#include <functional>

#include "layout_audit/core/css_color.h"
#include "layout_audit/receipts/collect_receipts.h"
#include "layout_audit/layout_test_nodes.h"

namespace quorvex::layout_audit {
namespace {

using test_nodes::box;
using test_nodes::page;

// "kind detail" of every receipt of the rule, in order.
std::vector<std::string> receipts_of(const LayoutSnapshot& s, std::string_view rule) {
  std::vector<std::string> found;
  for (const LayoutReceipt& r : collect_layout_receipts(s, kLayoutAuditConfig)) {
    if (r.rule == rule) found.push_back(std::string(receipt_kind_text(r.kind)) + " " + r.detail);
  }
  return found;
}

struct RuleCase {
  const char* name;
  const char* rule;
  std::function<void(LayoutSnapshot&)> build;
  std::vector<std::string> expected;
};

LayoutNode with(LayoutNode node, const std::function<void(LayoutNode&)>& change) {
  change(node);
  return node;
}

LayoutNode button(double x, double y, double w, double h, std::string text = "Go") {
  return box("button", std::move(text), x, y, w, h);
}

void run(const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) {
    LayoutSnapshot s = page(1280, 720);
    c.build(s);
    EXPECT_EQ(receipts_of(s, c.rule), c.expected) << c.name;
  }
}

using Lines = std::vector<std::string>;

TEST(LayoutAuditRules, StructureAndControls) {
  run({
      {"three pinned", "origin-collapse",
       [](auto& s) { s.nodes = {button(0, 0, 40, 20), button(1, 2, 40, 20), button(3, 3, 40, 20)}; },
       Lines{"break 3 actionables pinned near (0,0)"}},
      {"two pinned and one at x 4", "origin-collapse",
       [](auto& s) { s.nodes = {button(0, 0, 40, 20), button(1, 2, 40, 20), button(4, 0, 40, 20)}; }, Lines{}},
      {"only small controls", "column", [](auto& s) { s.nodes = {button(10, 10, 40, 40), button(100, 10, 40, 40)}; },
       Lines{}},
      {"one large control", "column", [](auto& s) { s.nodes = {button(200, 10, 100, 40)}; },
       Lines{"structure 1 controls at x\u2248200  x-std=0.00px  row-pitch\u22480.0px"}},
      {"ragged column", "ragged-column",
       [](auto& s) { s.nodes = {button(100, 10, 100, 40), button(100, 60, 100, 40), button(124, 110, 100, 40)}; },
       Lines{"smell column 1 x-std 11.3px \u2014 rows not aligned"}},
      {"two members are never ragged", "ragged-column",
       [](auto& s) { s.nodes = {button(100, 10, 100, 40), button(124, 110, 100, 40)}; }, Lines{}},
      {"every row boxed", "every-row-boxed",
       [](auto& s) {
         for (int i = 0; i < 4; ++i) {
           s.nodes.push_back(with(button(100, 10 + 56 * i, 200, 40), [](auto& n) { n.bw = 1; n.radius = 6; }));
         }
       },
       Lines{"smell 4/4 stacked controls have a 1px border, radius 6"}},
      {"one row without border", "every-row-boxed",
       [](auto& s) {
         for (int i = 0; i < 4; ++i) s.nodes.push_back(with(button(100, 10 + 56 * i, 200, 40), [&](auto& n) { n.bw = i; }));
       },
       Lines{}},
      {"gutter from the widest right edge", "gutter",
       [](auto& s) { s.nodes = {button(100, 10, 100, 40), button(110, 60, 80, 40), button(150, 110, 100, 40)}; },
       Lines{"structure -50px between x-clusters 100 and 150"}},
      {"gutter of exactly 12", "no-gutter",
       [](auto& s) { s.nodes = {button(0, 10, 100, 40), button(112, 10, 100, 40)}; }, Lines{}},
      {"gutter of 11.9", "no-gutter",
       [](auto& s) { s.nodes = {button(0, 10, 100, 40), button(111.9, 10, 100, 40)}; },
       Lines{"smell clusters collide or kiss (12px)"}},
      {"negative zero gap", "gutter",
       [](auto& s) { s.nodes = {button(24, 10, 136.4, 40), button(160, 10, 100, 40)}; },
       Lines{"structure -0px between x-clusters 24 and 160"}},
      {"two scales", "two-scales",
       [](auto& s) { s.nodes = {button(300, 10, 100, 40), button(600, 10, 30, 30), button(700, 10, 30, 30)}; },
       Lines{"structure 1 large controls, 2 small hits"}},
      {"two overlapping 30 px buttons", "hit-overlap",
       [](auto& s) { s.nodes = {button(100, 100, 30, 30), button(105, 105, 30, 30)}; },
       Lines{"smell 1 overlapping actionable pairs"}},
      {"icon button in a link card", "hit-overlap",
       [](auto& s) { s.nodes = {box("a", "Card", 100, 100, 200, 60), button(110, 110, 20, 20)}; }, Lines{}},
      {"edge flush", "edge-flush", [](auto& s) { s.nodes = {button(4, 100, 100, 40), button(1180, 200, 96, 40)}; },
       Lines{"smell 2 large controls within 8px of the viewport edge"}},
      {"below the fold", "below-fold", [](auto& s) { s.nodes = {button(100, 700, 100, 40)}; },
       Lines{"structure 1 actionables extend past the viewport"}},
      {"overflow of 3", "horizontal-overflow",
       [](auto& s) {
         s.viewport.scrollW = 1283;
         s.viewport.clientW = 1280;
       },
       Lines{"break document scrollWidth 1283 > clientWidth 1280"}},
      {"overflow of 2", "horizontal-overflow",
       [](auto& s) {
         s.viewport.scrollW = 1282;
         s.viewport.clientW = 1280;
       },
       Lines{}},
      {"eight nameless paths", "paint-without-name",
       [](auto& s) { for (int i = 0; i < 8; ++i) s.nodes.push_back(box("path", "", 20.0 * i, 10, 16, 16)); },
       Lines{"smell 8 small graphics have geometry but no accessible name"}},
      {"seven nameless paths", "paint-without-name",
       [](auto& s) { for (int i = 0; i < 7; ++i) s.nodes.push_back(box("path", "", 20.0 * i, 10, 16, 16)); }, Lines{}},
      {"small targets", "target-size",
       [](auto& s) { s.nodes = {box("a", "Link", 10, 10, 44, 20), button(100, 10, 24, 24), button(200, 10, 16, 16, "")}; },
       Lines{"smell 2 actionables smaller than 24px on the short side"}},
      {"a 16 px icon button has no name but is too narrow to count", "missing-name",
       [](auto& s) { s.nodes = {button(200, 10, 16, 16, ""), button(300, 10, 18, 18, " ")}; },
       Lines{"smell 1 actionables have empty accessible name"}},
      {"all probed hide the ring", "focus-killed",
       [](auto& s) {
         for (int i = 0; i < 4; ++i) s.nodes.push_back(with(button(100.0 * i, 10, 80, 40), [](auto& n) { n.focusRing = false; }));
         s.nodes.push_back(button(600, 10, 80, 40));
       },
       Lines{"break 4/4 probed actionables show no focus ring"}},
      {"some probed hide the ring", "focus-killed",
       [](auto& s) {
         for (int i = 0; i < 4; ++i) {
           s.nodes.push_back(with(button(100.0 * i, 10, 80, 40), [&](auto& n) { n.focusRing = i >= 2; }));
         }
       },
       Lines{"smell 2/4 probed actionables show no focus ring"}},
      {"card grid of three", "icon-heading-copy-grid",
       [](auto& s) {
         SiblingInner card{0, 300, 360, 200, 1, 1, 0, 40, 1, 8, false};
         s.siblingGroups = {SiblingGroup{"section", 3, 360, 300, {card, card, card}}};
       },
       Lines{"recipe 3 equal-width siblings (~360px) each with heading+graphic"}},
      {"five cards: too many for a grid, still identical", "identical-section",
       [](auto& s) {
         SiblingInner card{0, 812, 200, 200, 1, 1, 0, 40, 0, 8, true};
         s.siblingGroups = {SiblingGroup{"main", 5, 200, 812, {card, card, card, card, card}},
                            SiblingGroup{"main", 2, 200, 900, {}}};
       },
       Lines{"recipe 5 equal siblings share border/shadow treatment at y\u2248812"}},
      {"five cards are no icon grid", "icon-heading-copy-grid",
       [](auto& s) {
         SiblingInner card{0, 812, 200, 200, 1, 1, 0, 40, 0, 8, true};
         s.siblingGroups = {SiblingGroup{"main", 5, 200, 812, {card, card, card, card, card}}};
       },
       Lines{}},
      {"primary and ghost", "primary-ghost-pair",
       [](auto& s) {
         s.nodes = {box("h1", "Ship faster", 100, 100, 600, 60),
                    with(button(100, 300, 160, 48), [](auto& n) { n.bg = "rgb(37, 99, 235)"; }),
                    with(button(280, 300, 160, 48), [](auto& n) {
                      n.bg = "rgba(0, 0, 0, 0)";
                      n.bw = 1;
                    })};
       },
       Lines{"recipe hero region has exactly one filled button and one bordered ghost"}},
      {"a third hero button", "primary-ghost-pair",
       [](auto& s) {
         s.nodes = {box("h1", "Ship faster", 100, 100, 600, 60),
                    with(button(100, 300, 160, 48), [](auto& n) { n.bg = "rgb(37, 99, 235)"; }),
                    with(button(280, 300, 160, 48), [](auto& n) { n.bw = 1; }), button(460, 300, 160, 48)};
       },
       Lines{}},
      {"numbered sections", "numbered-sections",
       [](auto& s) {
         s.nodes = {box("span", "01", 10, 10, 20, 20), box("span", " 02 ", 10, 100, 20, 20),
                    box("span", "03", 10, 200, 20, 20), box("span", "10", 10, 300, 20, 20),
                    box("span", "00001", 10, 400, 20, 20)};
       },
       Lines{"recipe 3 decorative numeric markers (01 / 02 / \u2026)"}},
  });
}

TEST(LayoutAuditRules, PaintScrollMotionScheme) {
  auto bordered = [](double x, double y, double w, double h) {
    return with(box("div", "", x, y, w, h), [](auto& n) { n.bw = 1; });
  };
  run({
      {"card in a panel", "nested-cards", [&](auto& s) { s.nodes = {bordered(0, 0, 1000, 600), bordered(0, 0, 300, 200)}; },
       Lines{"smell 1 bordered nodes sit inside another bordered node"}},
      {"narrow inner card and equal boxes", "nested-cards",
       [&](auto& s) { s.nodes = {bordered(0, 0, 1000, 600), bordered(0, 0, 79, 200), bordered(0, 0, 1000, 600)}; },
       Lines{}},
      {"edge 2 px out counts, 3 px not", "nested-cards",
       [&](auto& s) { s.nodes = {bordered(100, 100, 500, 400), bordered(98, 100, 200, 100), bordered(97, 300, 200, 100)}; },
       Lines{"smell 1 bordered nodes sit inside another bordered node"}},
      {"four hairline halos", "hairline-plus-halo",
       [](auto& s) {
         for (int i = 0; i < 4; ++i) {
           s.nodes.push_back(with(box("div", "", 0, 100.0 * i, 320, 80), [](auto& n) {
             n.bw = 1;
             n.shadow = "rgba(0, 0, 0, 0.1) 0px 1px 3px 0px";
           }));
         }
       },
       Lines{"smell 4 large nodes combine a hairline border with a drop shadow"}},
      {"three hairline halos and a 1.5 px border", "hairline-plus-halo",
       [](auto& s) {
         for (double bw : {1.0, 1.0, 1.0, 1.5}) {
           s.nodes.push_back(with(box("div", "", 0, 0, 320, 80), [&](auto& n) {
             n.bw = bw;
             n.shadow = "rgba(0, 0, 0, 0.1) 0px 1px 3px 0px";
           }));
         }
       },
       Lines{}},
      {"one padding", "one-spacing-everywhere",
       [](auto& s) {
         s.nodes = {with(box("section", "", 0, 0, 900, 100), [](auto& n) { n.pad = {24, 24, 24, 24}; }),
                    with(box("article", "", 0, 100, 900, 100), [](auto& n) { n.pad = {24.2, 30, 24.2, 30}; }),
                    with(box("div", "", 0, 200, 900, 100), [](auto& n) {
                      n.role = "article";
                      n.pad = {23.9, 23.9, 40, 40};
                    })};
       },
       Lines{"smell 3 sections share a single padding min 24px"}},
      {"a padding of 25 breaks the match", "one-spacing-everywhere",
       [](auto& s) {
         s.nodes = {with(box("section", "", 0, 0, 900, 100), [](auto& n) { n.pad = {24, 24, 24, 24}; }),
                    with(box("section", "", 0, 100, 900, 100), [](auto& n) { n.pad = {24, 24, 24, 24}; }),
                    with(box("section", "", 0, 200, 900, 100), [](auto& n) { n.pad = {25, 25, 25, 25}; })};
       },
       Lines{}},
      {"three glass panels", "glass-stack",
       [](auto& s) {
         for (const char* backdrop : {"blur(12px)", "blur(12px)", "blur(12px)", "none"}) {
           s.nodes.push_back(with(box("div", "", 0, 0, 400, 100), [&](auto& n) {
             n.bw = 1;
             n.backdrop = backdrop;
           }));
         }
       },
       Lines{"recipe 3 large nodes combine backdrop-filter, fill, and border"}},
      {"scrollbars", "scrollbar-native",
       [](auto& s) {
         s.scrollers = {Scroller{"div", "", "", 0, 0, 300, 400, "hidden", "auto", "auto", "auto", 400, 1200, 300, 300},
                        Scroller{"div", "", "list", 0, 0, 300, 400, "hidden", "auto", "auto", "auto", 400, 402, 300, 300},
                        Scroller{"div", "", "pane", 0, 0, 300, 400, "hidden", "scroll", "thin", " ", 400, 403, 300, 300}};
       },
       Lines{"smell div 300x400 overflow=auto scrollbar-width=auto scrollbar-color=auto",
             "smell pane 300x400 overflow=scroll scrollbar-width=thin scrollbar-color= "}},
      {"themed scrollbar", "scrollbar-themed",
       [](auto& s) {
         s.scrollers = {Scroller{"div", "", "", 0, 0, 300, 400, "hidden", "auto", "auto",
                                 "rgb(100, 100, 100) rgb(240, 240, 240)", 400, 1200, 300, 300}};
       },
       Lines{"pass div 300x400 overflow=auto scrollbar-width=auto scrollbar-color=rgb(100, 100, 100) rgb(240, 240, 240)"}},
      {"pill containers", "radius-as-container",
       [](auto& s) {
         s.nodes = {with(box("div", std::string(60, 'x'), 0, 0, 200, 48), [](auto& n) { n.radius = 24; }),
                    with(box("div", std::string(60, 'x'), 0, 100, 200, 48), [](auto& n) { n.radius = 21; }),
                    with(box("div", "ten bytes!", 0, 200, 300, 300), [](auto& n) { n.radius = 150; })};
       },
       Lines{"smell 1 content nodes use pill radii as containers"}},
      {"four fade-ups", "cloned-entrance",
       [](auto& s) { s.animNames = {"fadeUp", "spin", "fadeUp", "fadeUp", "fadeUp"}; },
       Lines{"recipe 4 elements share animation `fadeUp`"}},
      {"three fade-ups", "cloned-entrance", [](auto& s) { s.animNames = {"fadeUp", "fadeUp", "fadeUp"}; }, Lines{}},
      {"motion without a reduced-motion rule", "motion-unreduced",
       [](auto& s) {
         s.animNames = {"spin"};
         s.viewport.reducedMotionPref = true;
       },
       Lines{"smell animations present with no prefers-reduced-motion rule in adopted sheets"}},
      {"motion with a reduced-motion rule", "motion-unreduced",
       [](auto& s) {
         s.animNames = {"spin"};
         s.viewport.reducedMotionRule = true;
       },
       Lines{}},
      {"colour scheme", "color-scheme",
       [](auto& s) {
         s.viewport.colorScheme = "light dark";
         s.viewport.bg = "rgb(255, 255, 255)";
         s.viewport.fg = "rgb(17, 24, 39)";
       },
       Lines{"meta scheme=light dark body-bg=rgb(255, 255, 255) body-fg=rgb(17, 24, 39)"}},
      {"empty colour scheme", "color-scheme", [](auto&) {}, Lines{"meta scheme= body-bg= body-fg="}},
  });
}

TEST(LayoutAuditRules, TypeAndColour) {
  auto prose = [](double font, double w, double y = 100) {
    return with(box("p", "Body copy", 100, y, w, 40), [&](auto& n) { n.font = font; });
  };
  auto text = [](std::string tag, std::string t, double font, double y) {
    return with(box(std::move(tag), std::move(t), 100, y, 300, 30), [&](auto& n) { n.font = font; });
  };
  auto coloured = [](std::string color, std::string painted, double font = 16, double weight = 400) {
    return with(box("p", "Some words", 100, 100, 300, 30), [&](auto& n) {
      n.color = color;
      n.paintedBg = painted;
      n.font = font;
      n.weight = weight;
    });
  };
  run({
      {"body too small", "body-size", [&](auto& s) { s.nodes = {prose(14, 300)}; },
       Lines{"smell prose at 14px (floor 16px)"}},
      {"15.98 fails, 15.99 passes", "body-size", [&](auto& s) { s.nodes = {prose(15.99, 100), prose(15.98, 100)}; },
       Lines{"smell prose at 16px (floor 16px)"}},
      {"measure of 80", "measure", [&](auto& s) { s.nodes = {prose(16, 560), prose(16, 120), prose(16, 640)}; },
       Lines{"smell prose measure \u224880ch (target 45\u201375)"}},
      {"measures of 45 and 75 pass", "measure", [&](auto& s) { s.nodes = {prose(16, 360), prose(16, 600)}; }, Lines{}},
      {"one receipt for the first offender", "body-size",
       [&](auto& s) { s.nodes = {prose(12, 900), prose(13, 300)}; }, Lines{"smell prose at 12px (floor 16px)"}},
      {"two sizes with a heading", "role-collapse",
       [&](auto& s) { s.nodes = {text("h2", "Title", 24, 10), text("p", "Body", 16, 100), text("p", "More", 16.4, 200)}; },
       Lines{"smell 2 unique font sizes on a page with headings \u2014 no type hierarchy"}},
      {"two sizes without a heading", "role-collapse",
       [&](auto& s) { s.nodes = {text("p", "Title", 24, 10), text("p", "Body", 16, 100)}; }, Lines{}},
      {"nine sizes", "role-collapse",
       [&](auto& s) {
         for (int i = 0; i < 9; ++i) s.nodes.push_back(text("p", "Text", 10.0 + 2 * i, 40.0 * i));
         s.nodes.push_back(text("p", "", 50, 500));
       },
       Lines{"smell 9 unique font sizes \u2014 no scale"}},
      {"ratio of 1.25 passes", "adjacent-ratio",
       [&](auto& s) { s.nodes = {text("h2", "Title", 20, 100), text("p", "Body", 16, 140)}; }, Lines{}},
      {"ratio of 1.11", "adjacent-ratio",
       [&](auto& s) { s.nodes = {text("h2", "Title", 20, 100), text("p", "Body", 18, 140), text("p", "x", 8, 150)}; },
       Lines{"smell heading 20px vs body 18px (ratio 1.11)"}},
      {"a paragraph 200 px below is not the heading's", "adjacent-ratio",
       [&](auto& s) { s.nodes = {text("h2", "Title", 20, 100), text("p", "Body", 18, 300)}; }, Lines{}},
      {"tracked eyebrow", "tracked-eyebrow",
       [&](auto& s) {
         s.nodes = {with(text("span", "NEW", 12, 10), [](auto& n) {
                      n.transform = "uppercase";
                      n.tracking = "1.5px";
                    }),
                    text("h1", "Title", 40, 40)};
       },
       Lines{"recipe uppercase tracked label sits with an h1"}},
      {"a tenth of an em is not tracked", "tracked-eyebrow",
       [&](auto& s) {
         s.nodes = {with(text("span", "NEW", 12, 10), [](auto& n) {
                      n.transform = "uppercase";
                      n.tracking = "1.2px";
                    }),
                    text("h1", "Title", 40, 40)};
       },
       Lines{}},
      {"monospace link after a code button", "mono-costume",
       [&](auto& s) {
         s.nodes = {with(text("code", "npm i", 14, 10), [](auto& n) {
                      n.role = "button";
                      n.family = "ui-monospace, Menlo";
                    }),
                    with(text("a", "Docs", 14, 60), [](auto& n) { n.family = "JetBrains Mono"; })};
       },
       Lines{"smell monospace on non-code controls"}},
      {"gradient heading", "gradient-text",
       [&](auto& s) { s.nodes = {with(text("h1", "Title", 40, 10), [](auto& n) { n.clip = "Text"; })}; },
       Lines{"recipe heading uses background-clip:text"}},
      {"white on white", "contrast-fail",
       [&](auto& s) { s.nodes = {coloured("rgb(255, 255, 255)", "rgb(255, 255, 255)")}; },
       Lines{"break 1.0:1 for \"Some words\" (floor 4.5:1)"}},
      {"three failures and large text", "contrast-fail",
       [&](auto& s) {
         s.nodes = {coloured("rgb(150, 150, 150)", "rgb(255, 255, 255)", 30),
                    coloured("rgb(200, 200, 200)", "rgb(255, 255, 255)", 16, 700),
                    coloured("rgb(210, 210, 210)", "rgb(255, 255, 255)"),
                    coloured("rgb(220, 220, 220)", "rgb(255, 255, 255)"), coloured("rgb(0, 0, 0)", "rgb(255, 255, 255)"),
                    coloured("rgba(0, 0, 0, 0.04)", "rgb(255, 255, 255)"), coloured("rgb(250, 250, 250)", "transparent"),
                    coloured("rgb(250, 250, 250)", "rgb(255, 255, 255)", 9.9)};
       },
       Lines{"break 1.7:1 for \"Some words\" (floor 3.0:1)", "break 3 text nodes below contrast floor"}},
      {"transparent body", "transparent-root", [](auto& s) { s.viewport.bg = "rgba(0, 0, 0, 0)"; },
       Lines{"smell body background is rgba(0, 0, 0, 0)"}},
      {"almost transparent body", "transparent-root", [](auto& s) { s.viewport.bg = "rgba(255, 255, 255, 0.04)"; },
       Lines{"smell body background is rgba(255, 255, 255, 0.04)"}},
      {"the word transparent", "transparent-root", [](auto& s) { s.viewport.bg = "transparent"; }, Lines{}},
      {"gray on magenta", "gray-on-chroma",
       [&](auto& s) { s.nodes = {coloured("rgb(120, 120, 128)", "rgb(200, 150, 150)"), coloured("rgb(120, 120, 128)", "rgb(255, 0, 128)")}; },
       Lines{"smell neutral gray text on a high-chroma surface"}},
  });
}

TEST(LayoutAuditRules, ColoursAndContrast) {
  EXPECT_FALSE(parse_css_color("rgb(10, 20)"));
  EXPECT_FALSE(parse_css_color("transparent"));
  EXPECT_FALSE(parse_css_color(""));
  const auto srgb = parse_css_color("color(srgb 1 0.5 0)");
  ASSERT_TRUE(srgb);
  EXPECT_EQ(srgb->r, 1.0);
  EXPECT_EQ(srgb->g, 0.5);
  EXPECT_EQ(srgb->a, 1.0);
  const auto clear = parse_css_color("rgba(0, 0, 0, 0)");
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->a, 0.0);
  const auto odd = parse_css_color("rgb(1.2.3, 5., -7, 8e2, 9)");  // 1.2.3 dropped, "-" and "e" separate
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->r, 5.0);
  EXPECT_EQ(odd->g, 7.0);
  EXPECT_EQ(odd->b, 8.0);
  EXPECT_EQ(odd->a, 2.0);
  EXPECT_NEAR(contrast_ratio({0, 0, 0, 1}, {255, 255, 255, 1}), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio({255, 255, 255, 1}, {255, 255, 255, 0}), 1.0, 1e-12);
}

TEST(LayoutAuditRules, AnEmptySnapshotEndsWithTheColourScheme) {
  LayoutSnapshot s = page(1280, 720);
  s.viewport.bg = "rgba(0, 0, 0, 0)";
  const LayoutReceipts receipts = collect_layout_receipts(s, kLayoutAuditConfig);
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[0].rule, "transparent-root");
  EXPECT_EQ(receipts[1].rule, "color-scheme");
  EXPECT_EQ(receipts[1].kind, ReceiptKind::kMeta);
}

TEST(LayoutAuditRules, ReceiptsFollowTheRunOrder) {
  LayoutSnapshot s = page(1280, 720);
  s.viewport.scrollW = 1400;
  s.viewport.clientW = 1280;
  s.animNames = {"spin"};
  s.nodes = {button(0, 0, 40, 20), button(1, 1, 40, 20), button(2, 2, 40, 20), button(300, 100, 200, 40),
             with(box("p", "tiny", 100, 300, 300, 30), [](auto& n) { n.font = 12; })};
  std::vector<std::string> rules;
  for (const LayoutReceipt& r : collect_layout_receipts(s, kLayoutAuditConfig)) rules.push_back(r.rule);
  EXPECT_EQ(rules, (std::vector<std::string>{"origin-collapse", "column", "two-scales", "hit-overlap",
                                             "horizontal-overflow", "body-size", "target-size", "motion-unreduced",
                                             "color-scheme"}));
}

}  // namespace
}  // namespace quorvex::layout_audit

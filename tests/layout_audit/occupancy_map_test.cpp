// The occupancy map: which nodes enter it, shading, labels, control numbers and its text.

#include <gtest/gtest.h>

#include "layout_audit/layout_audit_report.h"
#include "layout_audit/occupancy_map.h"
#include "layout_audit/receipts/layout_receipt.h"
#include "layout_test_nodes.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::layout_audit {
namespace {

using test_nodes::box;
using test_nodes::page;

const std::string kDot = "\u00B7";

// The cell's character (as UTF-8) at row and column.
std::string cell(const OccupancyGrid& grid, std::size_t row, std::size_t col) {
  const std::string& line = grid.lines.at(row);
  std::size_t i = 0;
  for (std::size_t c = 0; c < col; ++c) {
    char32_t cp = 0;
    i += decode_utf8_at(line, i, cp);
  }
  char32_t cp = 0;
  return line.substr(i, decode_utf8_at(line, i, cp));
}

std::string row_range(const OccupancyGrid& grid, std::size_t row, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t c = from; c <= to; ++c) out += cell(grid, row, c);
  return out;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

LayoutSnapshot pricing_page() {
  LayoutSnapshot s = page(960, 320);
  s.viewport.url = "https://example.test/pricing";
  s.nodes = {box("header", "Home Docs Pricing", 0, 0, 960, 40),  box("a", "Docs", 880, 10, 40, 20),
             box("h1", "Pricing", 40, 60, 300, 40),              box("p", "Simple plans for every team.", 40, 110, 500, 20),
             box("button", "Start free trial", 40, 140, 160, 40), box("path", "", 180, 150, 16, 16),
             box("path", "", 220, 150, 16, 16)};
  return s;
}

TEST(LayoutOccupancyMap, TheWorkedPricingExample) {
  const LayoutSnapshot s = pricing_page();
  const OccupancyGrid grid = render_occupancy_grid(s, kLayoutAuditConfig);
  ASSERT_EQ(grid.lines.size(), 32u);
  for (const std::string& line : grid.lines) EXPECT_EQ(character_count(line), 96u);
  EXPECT_EQ(grid.control_count, 2u);
  EXPECT_EQ(row_range(grid, 0, 0, 16), "Home Docs Pricing");
  EXPECT_EQ(row_range(grid, 1, 88, 89), "e1");
  EXPECT_EQ(row_range(grid, 6, 4, 10), "Pricing");
  EXPECT_EQ(row_range(grid, 6, 11, 33), repeat(kDot, 23));
  for (std::size_t r : {7u, 8u, 9u}) EXPECT_EQ(row_range(grid, r, 4, 33), repeat(kDot, 30));
  EXPECT_EQ(row_range(grid, 11, 4, 23), "Simple plans for eve");
  EXPECT_EQ(row_range(grid, 11, 24, 53), repeat(kDot, 30));
  EXPECT_EQ(row_range(grid, 12, 4, 53), repeat(kDot, 50));
  EXPECT_EQ(row_range(grid, 14, 4, 11), "e2 Start");
  EXPECT_EQ(row_range(grid, 14, 12, 19), repeat(kDot, 8));
  EXPECT_EQ(row_range(grid, 15, 4, 19), repeat(kDot, 16));
  EXPECT_EQ(cell(grid, 15, 22), "\u2022");
  EXPECT_EQ(cell(grid, 15, 18), kDot);  // the path inside the button left the map
  EXPECT_EQ(cell(grid, 15, 20), " ");
  EXPECT_DOUBLE_EQ(grid.empty_ratio, 1.0 - 298.0 / (96.0 * 32.0));
  const std::string text = render_occupancy_text(grid, s.viewport.url, "960x320");
  EXPECT_EQ(text.substr(0, text.find('\n')), "https://example.test/pricing  960x320  empty=90%  controls=2");
}

TEST(LayoutOccupancyMap, AnEmptyPage) {
  const OccupancyGrid grid = render_occupancy_grid(page(1280, 720), kLayoutAuditConfig);
  EXPECT_EQ(grid.empty_ratio, 1.0);
  EXPECT_EQ(grid.control_count, 0u);
  for (const std::string& line : grid.lines) EXPECT_EQ(line, std::string(96, ' '));
  const std::string text = render_occupancy_text(grid, "about:blank", "1280x720");
  std::vector<std::string> lines;
  for_each_line(text, [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], "about:blank  1280x720  empty=100%  controls=0");
  EXPECT_EQ(lines[1], "+" + std::string(96, '-') + "+");
  EXPECT_EQ(lines[2], "|" + std::string(96, ' ') + "|");
  EXPECT_EQ(lines[34], lines[1]);
  EXPECT_NE(text.back(), '\n');
}

TEST(LayoutOccupancyMap, ShadingEdges) {
  struct Case {
    double x, y, w, h;
    std::size_t first_col, last_col, first_row, last_row;
  };
  // 960 x 320: one cell is 10 x 10 px.
  const Case cases[] = {
      {0, 0, 80, 20, 0, 7, 0, 1},         // w 80 covers columns 0-7
      {0, 0, 81, 20, 0, 8, 0, 1},         // w 81 reaches column 8
      {900, 300, 400, 400, 90, 95, 30, 31},  // past the right and bottom edges
      {-50, -50, 200, 100, 0, 14, 0, 4},  // starts left of and above the viewport
  };
  for (const Case& c : cases) {
    LayoutSnapshot s = page(960, 320);
    s.nodes = {box("div", "", c.x, c.y, c.w, c.h)};
    s.nodes[0].tag = "nav";
    const OccupancyGrid grid = render_occupancy_grid(s, kLayoutAuditConfig);
    for (std::size_t r = 0; r < 32; ++r) {
      for (std::size_t col = 0; col < 96; ++col) {
        const bool inside = r >= c.first_row && r <= c.last_row && col >= c.first_col && col <= c.last_col;
        ASSERT_EQ(cell(grid, r, col), inside ? kDot : " ") << c.x << "," << c.w << " at " << r << "," << col;
      }
    }
  }
  // Narrower than 80 px: no shade, the label still shows.
  LayoutSnapshot narrow = page(960, 320);
  narrow.nodes = {box("p", "Hi", 0, 0, 79.9, 20)};
  const OccupancyGrid grid = render_occupancy_grid(narrow, kLayoutAuditConfig);
  EXPECT_EQ(row_range(grid, 0, 0, 2), "Hi ");
  EXPECT_EQ(cell(grid, 1, 0), " ");
  // Headers and main never shade.
  LayoutSnapshot regions = page(960, 320);
  regions.nodes = {box("header", "Top of the page with a long title", 0, 0, 960, 100), box("main", "", 0, 100, 960, 200)};
  const OccupancyGrid plain = render_occupancy_grid(regions, kLayoutAuditConfig);
  EXPECT_EQ(row_range(plain, 0, 0, 20), "Top of the page with ");
  EXPECT_EQ(cell(plain, 5, 5), " ");
  // A zero-size viewport still maps every box into the grid.
  LayoutSnapshot zero = page(0, 0);
  zero.nodes = {box("button", "Go", -5, -5, 100, 100)};
  EXPECT_EQ(render_occupancy_grid(zero, kLayoutAuditConfig).lines.size(), 32u);
}

TEST(LayoutOccupancyMap, Labels) {
  struct Case {
    const char* name;
    LayoutNode node;
    std::optional<std::size_t> number;
    const char* label;
  };
  LayoutNode status = box("div", "  Saved all forty-two changes to the draft just now  ", 0, 0, 300, 20);
  status.role = "status";
  LayoutNode role_heading = box("div", "", 0, 0, 300, 20);
  role_heading.role = "heading";
  const Case cases[] = {
      {"nameless control", box("button", " ", 0, 0, 100, 40), 3, "e3"},
      {"nameless control without number", box("button", "", 0, 0, 100, 40), std::nullopt, "\u2022"},
      {"icon", box("path", "", 0, 0, 16, 16), std::nullopt, "\u2022"},
      {"status", status, std::nullopt, "Saved all forty-two changes to the draft j"},
      {"heading without text", role_heading, std::nullopt, "h1"},
      {"heading keeps its whole text", box("h2", "A heading longer than twenty characters", 0, 0, 300, 20),
       std::nullopt, "A heading longer than twenty characters"},
      {"other node", box("p", "A paragraph longer than twenty", 0, 0, 300, 20), std::nullopt, "A paragraph longer t"},
      {"narrow control", box("a", "Read the whole story", 0, 0, 60, 20), 4, "e4"},
      {"wide control", box("button", "Start free trial", 0, 0, 160, 40), 2, "e2 Start"},
      {"arrow", box("a", "Next step \u2192 Continue", 0, 0, 200, 40), 3, "e3 Next tep \u2192 Co"},
      {"arrow near the start", box("a", "Go\u2192", 0, 0, 200, 40), 1, "e1 Go\u2192 Go\u2192"},
      {"arrow after a wide character", box("a", "Weiter \u00FC\u00FC\u2192\u00E9\u00E9 mehr", 0, 0, 200, 40), 1,
       "e1 Weiter \u00FC\u00FC\u2192\u00E9\u00E9"},
      {"long label is cut to 28", box("button", "Supercalifragilisticexpialidocious", 0, 0, 200, 40), 12,
       "e12 Supercalifragilisticexpi"},
  };
  for (const Case& c : cases) EXPECT_EQ(occupancy_node_label(c.node, c.number), c.label) << c.name;
}

TEST(LayoutOccupancyMap, WhichNodesEnterTheMap) {
  LayoutSnapshot s = page(960, 320);
  LayoutNode text_in_button = box("text", "New", 50, 150, 30, 16);
  s.nodes = {
      box("button", "Upgrade", 40, 140, 160, 40),
      text_in_button,                                   // distinct short text inside the button stays
      box("span", "Upgrade", 60, 150, 60, 16),         // same text as the button: dropped
      box("h3", "A heading far longer than eighteen", 45, 145, 100, 20),  // too long: dropped
      box("span", "|", 300, 10, 5, 20),                 // a separator never enters
      box("a", "Docs", 880, 10, 40, 20),
      box("a", "Docs", 880.04, 10, 40, 20),             // the same box to 0.1 px and text: once
      box("div", "Caption", 500, 100, 100, 20),        // a short label
      box("div", "A caption well beyond twenty-four bytes", 500, 200, 100, 20),
  };
  const std::vector<const LayoutNode*> nodes = occupancy_nodes(s);
  std::vector<std::string> texts;
  for (const LayoutNode* n : nodes) texts.push_back(n->tag + ":" + n->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"button:Upgrade", "text:New", "a:Docs", "div:Caption"}));
  EXPECT_EQ(nodes[2], &s.nodes[5]);
}

TEST(LayoutOccupancyMap, OverlappingLabelsShowTheLargerNode) {
  LayoutSnapshot s = page(960, 320);
  s.nodes = {box("p", "Big", 0, 0, 79, 30), box("p", "small", 0, 0, 20, 20)};
  EXPECT_EQ(row_range(render_occupancy_grid(s, kLayoutAuditConfig), 0, 0, 4), "Bigll");
  // Equal areas: the later node wins.
  s.nodes = {box("p", "first", 0, 0, 20, 20), box("p", "later", 0, 0, 20, 20.0)};
  s.nodes[1].y = 0.04;
  EXPECT_EQ(row_range(render_occupancy_grid(s, kLayoutAuditConfig), 0, 0, 4), "later");
  // A label is cut at the right edge, never wrapped.
  s.nodes = {box("p", "Right edge", 930, 0, 20, 20)};
  const OccupancyGrid cut = render_occupancy_grid(s, kLayoutAuditConfig);
  EXPECT_EQ(row_range(cut, 0, 93, 95), "Rig");
  EXPECT_EQ(cell(cut, 1, 0), " ");
}

TEST(LayoutOccupancyMap, LegendNumbersAreTheMapNumbers) {
  LayoutSnapshot s = page(800, 600);
  s.nodes = {box("a", "Pricing", 680, 16, 96.5, 32), box("button", "Sign in", 24, 16, 120, 40),
             box("a", "", 30, 20, 20, 20) /* inside the button: not numbered, not listed */,
             box("button", "Later", 24, 16, 120, 40) /* same box, other text: numbered after */};
  const OccupancyGrid grid = render_occupancy_grid(s, kLayoutAuditConfig);
  const LayoutAudit audit = build_layout_audit(s, grid, {});
  ASSERT_EQ(audit.legend.size(), grid.control_count);
  EXPECT_EQ(audit.legend[0], "  e1     120.0x40.0   @(   24.0,  16.0) Sign in");
  EXPECT_EQ(audit.legend[1], "  e2     120.0x40.0   @(   24.0,  16.0) Later");
  EXPECT_EQ(audit.legend[2], "  e3      96.5x32.0   @(  680.0,  16.0) Pricing");
  EXPECT_EQ(row_range(grid, 0, 81, 82), "e3");
}

}  // namespace
}  // namespace quorvex::layout_audit

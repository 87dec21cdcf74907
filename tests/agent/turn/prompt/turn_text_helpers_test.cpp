// Build diagnostic lines, slot lines, analysis file names, MCP result text and the discover word.

#include "agent/turn/prompt/turn_text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp/mcp_content.h"

namespace quorvex::turn {
namespace {

using Lines = std::vector<std::string>;

TEST(TurnTextHelpers, BuildDiagnostics) {
  std::vector<BuildDiagnostic> diagnostics = {
      {12, "error", "missing ;", std::string("src/a.ts")},
      {std::nullopt, "warn", "unused", std::string("src/b.ts")},
      {7, "error", "no file", std::nullopt},
  };
  EXPECT_EQ(format_build_diagnostics(diagnostics, 8),
            (Lines{"[error] missing ; (src/a.ts:12)", "[warn] unused (src/b.ts)", "[error] no file"}));
  for (int i = 0; i < 7; ++i) diagnostics.push_back({1, "e", "m" + std::to_string(i), std::nullopt});
  EXPECT_EQ(format_build_diagnostics(diagnostics, 8).size(), 8u);
  EXPECT_EQ(format_build_diagnostics(diagnostics, 8).back(), "[e] m4");
  EXPECT_TRUE(format_build_diagnostics({}, 8).empty());
}

TEST(TurnTextHelpers, SlotLinesAndNames) {
  EXPECT_EQ(render_slot_lines({{"B ", "edit the page"}, {"bb", "x"}, {"", "y"}, {" a", "z"}}),
            (Lines{"CodingAgentB: edit the page", "CodingAgentA: x", "CodingAgentA: y", "CodingAgentA: z"}));
  const std::vector<std::string> names = {"INDEX.md",    "src.md",      "index.md",
                                          "OVERVIEW.md", "OVERVIEW.MD", " INDEX.md"};
  const std::vector<std::string_view> kept = drop_overview_and_index_names(names);
  EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end()),
            (Lines{"src.md", "index.md", "OVERVIEW.MD", " INDEX.md"}));
}

TEST(TurnTextHelpers, McpContentText) {
  const Json text = {{"type", "text"}, {"text", "  found 3 rows \n"}};
  const Json image = {{"type", "image"}, {"mimeType", "image/png"}, {"data", "AA"}};
  EXPECT_EQ(mcp::render_mcp_content_text({text}), "found 3 rows");
  EXPECT_EQ(mcp::render_mcp_content_text({text, image}), "found 3 rows \n\n[image: image/png, 1 byte, not shown]");
  EXPECT_EQ(mcp::render_mcp_content_text({}), "");
}

TEST(TurnTextHelpers, DiscoverWord) {
  struct Case {
    const char* text;
    bool discover;
  };
  const std::vector<Case> cases = {{"discover", true},   {"DISCOVER", true},   {"Discover", true},
                                   {" discover", false}, {"discovers", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(is_discover_word(c.text), c.discover) << c.text;
}

}  // namespace
}  // namespace quorvex::turn

// A page's WebMCP tools as the model sees them: unnamed entries skipped, long descriptions and
// schemas cut (a schema never inside a character), forty tools at most, and the listing block.
#include "browser/page/webmcp_tools.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::browser {
namespace {

TEST(WebMcpTools, TheListIsReadLenientlyAndBounded) {
  EXPECT_TRUE(parse_webmcp_tools(Json::object()).empty());
  EXPECT_TRUE(parse_webmcp_tools(Json("search")).empty());

  Json list = Json::array({
      Json{{"name", "  search  "}, {"description", " Find items "}, {"inputSchema", {{"type", "object"}, {"required", {"q"}}}}},
      Json{{"name", "   "}, {"description", "unnamed"}},
      Json{{"name", 7}},
      Json("not an object"),
      Json{{"name", "plain"}, {"description", 3}},
      Json{{"name", "long"}, {"description", std::string(300, 'd')}, {"inputSchema", "text schema"}},
  });
  auto tools = parse_webmcp_tools(list);
  ASSERT_EQ(tools.size(), 3U);
  EXPECT_EQ(tools[0].name, "search");
  EXPECT_EQ(tools[0].description, "Find items");
  EXPECT_EQ(tools[0].input_schema, R"({"required":["q"],"type":"object"})");
  EXPECT_EQ(tools[1].description, "");
  EXPECT_EQ(tools[1].input_schema, R"({"type":"object"})");
  EXPECT_EQ(character_count(tools[2].description), 240U);
  EXPECT_EQ(tools[2].input_schema, R"("text schema")");

  Json many = Json::array();
  for (int i = 0; i < 50; ++i) many.push_back(Json{{"name", "t" + std::to_string(i)}});
  auto first = parse_webmcp_tools(many);
  ASSERT_EQ(first.size(), 40U);
  EXPECT_EQ(first.back().name, "t39");
}

TEST(WebMcpTools, ALongSchemaIsCutAtACharacterBoundaryWithAnEllipsis) {
  // {"d":"aaaaaééé…"}: eleven bytes before the first é, two bytes each, so the 800th byte is the
  // first half of an é.
  Json schema{{"d", std::string(5, 'a') + [] {
                 std::string s;
                 for (int i = 0; i < 500; ++i) s += "é";
                 return s;
               }()}};
  auto tools = parse_webmcp_tools(Json::array({Json{{"name", "t"}, {"inputSchema", schema}}}));
  ASSERT_EQ(tools.size(), 1U);
  const std::string& text = tools[0].input_schema;
  ASSERT_TRUE(text.ends_with("…"));
  std::string kept = text.substr(0, text.size() - std::string("…").size());
  EXPECT_EQ(kept.size(), 799U);
  EXPECT_TRUE(is_valid_utf8(kept));
  EXPECT_TRUE(kept.ends_with("é"));
}

TEST(WebMcpTools, TheBlockListsEachToolWithItsInputUnlessTheSchemaSaysNothing) {
  EXPECT_EQ(render_webmcp_tools({}), "");
  std::vector<WebMcpTool> tools = {
      {"search", "Find items", R"({"properties":{"q":{"type":"string"}},"type":"object"})"},
      {"reset", "", R"({"type":"object"})"},
      {"noop", "Does nothing", "{}"},
  };
  EXPECT_EQ(render_webmcp_tools(tools),
            "\nWEBMCP tools (3) — call browser_webmcp with the exact name:\n"
            "- search: Find items\n"
            "  input: {\"properties\":{\"q\":{\"type\":\"string\"}},\"type\":\"object\"}\n"
            "- reset\n"
            "- noop: Does nothing");
}

}  // namespace
}  // namespace quorvex::browser

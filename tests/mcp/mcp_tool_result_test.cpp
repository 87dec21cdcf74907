// The agent's text of a tool call's result.
#include <gtest/gtest.h>

#include <string>

#include "mcp/mcp_session.h"

namespace quorvex::mcp {
namespace {

TEST(McpToolResult, TurnsTheResultIntoOneTextOrAnError) {
  const Json image{{"type", "image"}, {"data", "iVBO"}, {"mimeType", "image/png"}};
  const struct {
    const char* name;
    Json result;
    bool ok;
    std::string text;
  } cases[] = {
      {"two text items", Json::parse(R"({"content":[{"type":"text","text":"  a"},{"type":"text","text":"b  "}]})"),
       true, "a\nb"},
      {"an image alone", Json{{"content", {image}}}, true,
       "{\n  \"data\": \"iVBO\",\n  \"mimeType\": \"image/png\",\n  \"type\": \"image\"\n}"},
      {"structured content only", Json{{"content", Json::array()}, {"structuredContent", {{"ok", true}}}}, true,
       "{\n  \"ok\": true\n}"},
      {"text and structured content",
       Json::parse(R"({"content":[{"type":"text","text":"t"}],"structuredContent":{"n":1}})"), true,
       "t\n{\n  \"n\": 1\n}"},
      {"structured null adds nothing", Json{{"content", Json::array()}, {"structuredContent", nullptr}}, false,
       "MCP tool `lookup` returned no content. Refusing hollow success."},
      {"blank text only", Json::parse(R"({"content":[{"type":"text","text":"   "}]})"), false,
       "MCP tool `lookup` returned no content. Refusing hollow success."},
      {"error without content", Json{{"content", Json::array()}, {"isError", true}}, false,
       "MCP tool `lookup` returned an error with no content."},
      {"error with text", Json::parse(R"({"content":[{"type":"text","text":"bad city"}],"isError":true})"), false,
       "bad city"},
      {"isError false", Json::parse(R"({"content":[{"type":"text","text":"fine"}],"isError":false})"), true, "fine"},
  };
  for (const auto& each : cases) {
    auto rendered = render_mcp_tool_result("lookup", each.result);
    ASSERT_EQ(rendered.ok(), each.ok) << each.name;
    EXPECT_EQ(rendered.ok() ? *rendered : rendered.error(), each.text) << each.name;
  }
}

}  // namespace
}  // namespace quorvex::mcp

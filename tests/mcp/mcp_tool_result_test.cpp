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
      // Base64 data reaches the agent as a note of what it is, never as text.
      {"an image alone", Json{{"content", {image}}}, true, "[image: image/png, 3 bytes, not shown]"},
      {"audio after text",
       Json::parse(R"({"content":[{"type":"text","text":"hear"},{"type":"audio","data":"AAAAAA==","mimeType":"audio/wav"}]})"),
       true, "hear\n[audio: audio/wav, 4 bytes, not shown]"},
      {"a binary resource",
       Json::parse(R"({"content":[{"type":"resource","resource":{"uri":"file:///a.bin","blob":"AAAA","mimeType":"application/octet-stream"}}]})"),
       true, "[resource: file:///a.bin, application/octet-stream, 3 bytes, not shown]"},
      {"a text resource keeps its form",
       Json::parse(R"({"content":[{"type":"resource","resource":{"uri":"file:///a.txt","text":"hi"}}]})"), true,
       "{\n  \"resource\": {\n    \"text\": \"hi\",\n    \"uri\": \"file:///a.txt\"\n  },\n  \"type\": \"resource\"\n}"},
      {"structured content only", Json{{"content", Json::array()}, {"structuredContent", {{"ok", true}}}}, true,
       "{\n  \"ok\": true\n}"},
      {"text and structured content",
       Json::parse(R"({"content":[{"type":"text","text":"t"}],"structuredContent":{"n":1}})"), true,
       "t\n{\n  \"n\": 1\n}"},
      // Structured content the text already carries is read once.
      {"the text is the structured content as JSON",
       Json::parse(R"({"content":[{"type":"text","text":"{\"n\": 1, \"s\": \"x\"}"}],"structuredContent":{"s":"x","n":1}})"),
       true, "{\"n\": 1, \"s\": \"x\"}"},
      {"the text holds every text of the structured content",
       Json::parse(R"({"content":[{"type":"text","text":"a\nb\n"}],"structuredContent":{"content":"a\nb\n","parts":["a",""]}})"),
       true, "a\nb"},
      {"a number the text does not carry as JSON",
       Json::parse(R"({"content":[{"type":"text","text":"7 files"}],"structuredContent":{"count":7}})"), true,
       "7 files\n{\n  \"count\": 7\n}"},
      {"a text the text does not hold",
       Json::parse(R"({"content":[{"type":"text","text":"a"}],"structuredContent":{"content":"a","more":"b"}})"),
       true, "a\n{\n  \"content\": \"a\",\n  \"more\": \"b\"\n}"},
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

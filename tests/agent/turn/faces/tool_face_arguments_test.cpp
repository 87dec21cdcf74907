#include "agent/turn/faces/tool_face_arguments.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

TEST(OfferedToolName, ResolvesSpellingsAndRefusesWrapperBlankAndUnknownNames) {
  struct Case {
    std::string_view name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"  workspace.query ", "workspace_query"},
      {"workspace_read_files", "workspace_read_files"},
      {"swissarmyknife", std::nullopt},
      {" SwissArmyKnife ", std::nullopt},
      {"   ", std::nullopt},
      {"no_such_tool", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(offered_tool_name(c.name), c.expected) << c.name;
  EXPECT_TRUE(is_multi_tool_wrapper_name("SWISSARMYKNIFE"));
  EXPECT_FALSE(is_multi_tool_wrapper_name(" swissarmyknife"));
}

TEST(InnerToolArguments, TakesArgumentsOutOfTheirEnvelope) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"action":"workspace_query","path":"a"})", R"({"path":"a"})"},
      {R"({"action":"x","arguments":{"q":1},"input":{"r":2}})", R"({"q":1})"},
      {R"({"arguments":"text","input":{"r":2}})", R"({"r":2})"},
      {R"({"tool":"t","toolName":"t","name":"n","arguments":3,"input":[],"keep":true})", R"({"keep":true})"},
      {R"("a text")", "{}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inner_tool_arguments(Json::parse(c.value)), Json::parse(c.expected)) << c.value;
}

TEST(FaceArgumentsForTool, McpCallsKeepOnlyTheirNonBlankTarget) {
  const Json arguments = Json::parse(R"({"server":" git ","serverName":"  ","tool":7,"arguments":{"x":1}})");
  EXPECT_EQ(face_arguments_for_tool("mcp_call", arguments), Json::parse(R"({"server":"git"})"));
  EXPECT_EQ(face_arguments_for_tool("workspace_query", arguments), Json::parse(R"({"x":1})"));
  EXPECT_EQ(face_arguments_for_tool("unknown", Json::parse(R"({"action":"a","q":1})")),
            Json::parse(R"({"q":1})"));
}

TEST(SummarizeFaceArgs, LongTextsBecomeTheirByteLengthAtAnyDepth) {
  const Json arguments = Json::parse(R"({
    "path": "a.txt",
    "content": "éé",
    "edits": [{"old_text": "abc", "new_text": "", "note": "kept"}, 5],
    "replacement": 12,
    "nested": {"file_content": "xyz", "exact_text_to_replace": null}
  })");
  EXPECT_EQ(summarize_face_args(arguments), Json::parse(R"({
    "path": "a.txt",
    "contentChars": 4,
    "edits": [{"old_textChars": 3, "new_textChars": 0, "note": "kept"}, 5],
    "nested": {"file_contentChars": 3}
  })"));
  EXPECT_EQ(summarize_face_args(Json("text")), Json("text"));
}

TEST(PushUniqueIgnoringCase, KeepsTheFirstTrimmedFormOfEachText) {
  std::vector<std::string> texts;
  std::unordered_set<std::string> seen;
  for (std::string_view text : {" Alpha ", "ALPHA", "", "  ", "beta", "alpha"})
    push_unique_ignoring_case(texts, seen, text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "beta"}));
}

}  // namespace
}  // namespace quorvex::turn

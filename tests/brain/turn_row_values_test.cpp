#include "brain/turn_row_values.h"

#include <gtest/gtest.h>

namespace quorvex::brain {
namespace {

TEST(BrainTurnRowValues, CountsOnlyEventsTypedExactlyToolCall) {
  const Json events = Json::parse(R"([
    {"type": "tool_call"}, {"type": "tool_result"}, {"type": "Tool_call"}, {"type": " tool_call"},
    {"type": "tool_call"}, {"name": "tool_call"}, "tool_call", {"type": ["tool_call"]}
  ])");
  EXPECT_EQ(count_tool_call_events(&events), 2u);
  EXPECT_EQ(count_tool_call_events(nullptr), 0u);
  const Json not_a_list = {{"type", "tool_call"}};
  EXPECT_EQ(count_tool_call_events(&not_a_list), 0u);
}

TEST(BrainTurnRowValues, OptionalJsonTextLeavesOutNothingAndNullOnly) {
  EXPECT_FALSE(optional_json_text(nullptr)->has_value());
  const Json null_value = nullptr;
  EXPECT_FALSE(optional_json_text(&null_value)->has_value());
  const Json empty_text = "";
  EXPECT_EQ(optional_json_text(&empty_text)->value(), "\"\"");
  const Json object = Json::parse(R"({"b": 1, "a": [true, null]})");
  EXPECT_EQ(optional_json_text(&object)->value(), R"({"a":[true,null],"b":1})");
  const Json broken = std::string("\xff\xfe");
  EXPECT_FALSE(optional_json_text(&broken).ok());
}

TEST(BrainTurnRowValues, MetadataComesFromTheMetadataObjectWithoutTraces) {
  struct Case {
    const char* name;
    const char* turn;
    const char* metadata;
  };
  const Case cases[] = {
      {"object without traces", R"({"id": "t", "metadata": {"a": 1, "modelCallTraces": [{"x": 1}]}})",
       R"({"a": 1})"},
      {"object wins over top-level keys", R"({"id": "t", "note": 2, "metadata": {}})", "{}"},
      {"string metadata", R"({"id": "t", "metadata": "text"})", "{}"},
      {"no metadata", R"({"id": "t", "userMessage": "hi"})", "{}"},
      {"not an object", "[1, 2]", "{}"},
      // A turn as the thread load gives it back: stored metadata spread over the top level.
      {"loaded turn",
       R"({"id": "t", "userMessage": {"content": "hi"}, "startedAt": "s", "completedAt": null,
           "tokenUsage": {}, "toolCount": 1, "model": "m", "remoteTunnelRunId": null, "cloudRunId": "c",
           "rawEvents": [], "modelCallTraces": [], "hostTurn": true, "note": {"k": [1]}})",
       R"({"hostTurn": true, "note": {"k": [1]}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(turn_metadata_without_traces(Json::parse(c.turn)), Json::parse(c.metadata)) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::brain

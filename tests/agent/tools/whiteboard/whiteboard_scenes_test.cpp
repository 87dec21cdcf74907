// Reading the whiteboard tool's scenes, its tool result and the image-safety test.

#include "agent/tools/whiteboard/whiteboard_scenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "records/record_json.h"
#include "agent/core/tool_unit.h"
#include "agent/tools/whiteboard/whiteboard_result_body.h"
#include "agent/tools/whiteboard/whiteboard_tool.h"

namespace quorvex::tools {
namespace {

// The draw plan the tool sends for the call's arguments, or the call's refusal.
Result<Json> parse_whiteboard_scenes(const Json& arguments) {
  Result<std::vector<WhiteboardScene>> scenes =
      checked_whiteboard_scenes(read_tool_input_or_empty<WhiteboardInput>(arguments));
  if (!scenes.ok()) return Err(scenes.error());
  return records::to_json_value(WhiteboardScenePlan{std::move(scenes).value()});
}

// The checked scenes of a call with these scenes.
std::vector<WhiteboardScene> checked_scenes(const Json& scenes) {
  Result<std::vector<WhiteboardScene>> checked =
      checked_whiteboard_scenes(read_tool_input_or_empty<WhiteboardInput>(Json{{"scenes", scenes}}));
  EXPECT_TRUE(checked.ok()) << (checked.ok() ? "" : checked.error());
  return checked.ok() ? std::move(checked).value() : std::vector<WhiteboardScene>{};
}

Json scenes_of(std::size_t count) {
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(Json{{"scene", "scene " + std::to_string(i + 1)}});
  return Json{{"scenes", list}};
}

TEST(WhiteboardScenes, RefusesCallsWithoutOneToEightUsableScenes) {
  struct Case {
    Json arguments;
    std::string error;
  };
  const std::string count = "user.explain_with_whiteboard requires 1-8 scenes.";
  const std::vector<Case> cases = {
      {Json::object(), count},
      {Json::array(), count},
      {Json{{"scenes", Json::array()}}, count},
      {Json{{"scenes", "draw"}}, count},
      {Json{{"scenes", Json{{"scene", "x"}}}}, count},
      {scenes_of(9), count},
      {Json{{"scenes", {Json{{"scene", "a"}}, 5, Json{{"scene", "c"}}}}},
       "user.explain_with_whiteboard scene 2 must be an object."},
      {Json{{"scenes", {Json{{"scene", "a"}}, Json{{"scene", "   "}}}}},
       "user.explain_with_whiteboard scene 2 requires scene."},
      {Json{{"scenes", {Json{{"scene", 4}}, "x"}}}, "user.explain_with_whiteboard scene 1 requires scene."},
      {Json{{"scenes", {Json{{"title", "no scene"}}}}}, "user.explain_with_whiteboard scene 1 requires scene."},
  };
  for (const Case& c : cases) {
    Result<Json> parsed = parse_whiteboard_scenes(c.arguments);
    ASSERT_FALSE(parsed.ok()) << c.arguments.dump();
    EXPECT_EQ(parsed.error(), c.error) << c.arguments.dump();
  }
  EXPECT_TRUE(parse_whiteboard_scenes(scenes_of(8)).ok());
  EXPECT_TRUE(parse_whiteboard_scenes(scenes_of(1)).ok());
}

TEST(WhiteboardScenes, SendsOnlyValidKeysInTheirTrimmedForm) {
  struct Case {
    Json scene;
    Json sent;
  };
  const std::vector<Case> cases = {
      {Json{{"scene", "  a cat  "}, {"extra", 1}}, Json{{"scene", "a cat"}}},
      {Json{{"scene", "s"}, {"order", 8}, {"heroCaption", " Hi "}, {"heroCaptionPlacement", " left "},
            {"mode", "diagram"}},
       Json{{"scene", "s"}, {"order", 8}, {"heroCaption", "Hi"}, {"heroCaptionPlacement", "left"},
            {"mode", "diagram"}}},
      {Json{{"scene", "s"}, {"order", 1}, {"mode", " object "}},
       Json{{"scene", "s"}, {"order", 1}, {"mode", "object"}}},
      {Json{{"scene", "s"}, {"heroCaptionPlacement", "Left"}, {"mode", "Diagram"}, {"heroCaption", "  "}},
       Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"order", 0}}, Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"order", 9}}, Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"order", -1}}, Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"order", 2.5}}, Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"order", 2.0}}, Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"order", "3"}}, Json{{"scene", "s"}}},
      {Json{{"scene", "s"}, {"heroCaption", 5}, {"mode", true}}, Json{{"scene", "s"}}},
  };
  for (const Case& c : cases) {
    Result<Json> parsed = parse_whiteboard_scenes(Json{{"scenes", {c.scene}}});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, (Json{{"scenes", {c.sent}}})) << c.scene.dump();
  }
}

TEST(WhiteboardToolResult, CarriesOnlyTheKeysThatHold) {
  const ToolCall call{"call-1", "user_explain_with_whiteboard", "tx-1", Json{{"scenes", Json::array()}}};
  const Json head = {{"id", "call-1"},
                     {"name", "user_explain_with_whiteboard"},
                     {"transportToolCallId", "tx-1"},
                     {"emittedArguments", {{"scenes", Json::array()}}},
                     {"wireKind", "whiteboard"}};
  EXPECT_EQ(tool_result_json(whiteboard_tool_result(call, {})), head);
  const WhiteboardOutcome blank{std::string("   "), std::vector<WhiteboardScene>{}, 0, "", std::nullopt};
  EXPECT_EQ(tool_result_json(whiteboard_tool_result(call, blank)), head);

  Json with_error = head;
  with_error["error"] = "";
  const WhiteboardOutcome empty_error{std::nullopt, std::nullopt, 0, "", std::string()};
  EXPECT_EQ(tool_result_json(whiteboard_tool_result(call, empty_error)), with_error);

  const std::string long_scene(300, 'w');
  const std::string exact_scene(160, 'e');
  // The checked scenes keep no order out of range; a scene left blank has no summary.
  std::vector<WhiteboardScene> scenes =
      checked_scenes(Json::array({Json{{"scene", " first "}, {"order", 9}}, Json{{"scene", "blank"}},
                                  Json{{"scene", long_scene}, {"order", 2}}, Json{{"scene", exact_scene}}}));
  ASSERT_EQ(scenes.size(), 4u);
  scenes[1].scene = " ";
  Json full = head;
  full["title"] = "How it works";
  full["sceneCount"] = 3;
  full["scenes"] = Json::array({Json{{"order", 1}, {"scene", "first"}},
                                Json{{"order", 2}, {"scene", std::string(159, 'w') + "…"}},
                                Json{{"order", 4}, {"scene", exact_scene}}});
  full["content"] = "drawn";
  full["error"] = "partial";
  const WhiteboardOutcome drawn{std::string(" How it works "), scenes, 3, "drawn", std::string("partial")};
  EXPECT_EQ(tool_result_json(whiteboard_tool_result(call, drawn)), full);
}

TEST(WhiteboardToolResult, TellsImageSafetyRefusals) {
  struct Case {
    std::string error;
    bool blocked;
  };
  const std::vector<Case> cases = {
      {"finish reason IMAGE_SAFETY", true},
      {"Gemini BLOCKED the Request: policy", true},
      {"image_safety", false},
      {"Image_Safety", false},
      {"gemini blocked", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_image_safety_block(c.error), c.blocked) << c.error;
}


// The result keeps its body as its answer, the same as read back from its members, so its receipt reads
// the same either way.
TEST(WhiteboardToolResult, TheResultsAnswerIsItsBodyAsReadBack) {
  const ToolCall call{"call-1", "user_explain_with_whiteboard", "tx-1", Json::object()};
  const WhiteboardOutcome outcomes[] = {
      {},
      {std::string(" How it works "), checked_scenes(Json::array({Json{{"scene", " one "}}, Json{{"scene", "two"}}})), 2,
       "drawn", std::nullopt},
      {std::string("  "), std::nullopt, 0, "", std::string("blocked")},
  };
  for (const WhiteboardOutcome& outcome : outcomes) {
    const ToolResult result = whiteboard_tool_result(call, outcome);
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    ASSERT_NE(result.answer_as<WhiteboardResultBody>(), nullptr) << outcome.content;
    EXPECT_EQ(*result.answer_as<WhiteboardResultBody>(), read_tool_input_or_empty<WhiteboardResultBody>(read.body))
        << outcome.content;
    for (bool failed : {false, true}) {
      EXPECT_EQ(whiteboard_tool_family().receipt_lines(result, failed), whiteboard_tool_family().receipt_lines(read, failed))
          << outcome.content;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools

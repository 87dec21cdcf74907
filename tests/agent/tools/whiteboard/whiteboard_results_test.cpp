// The summary label of a whiteboard result.

#include "agent/tools/whiteboard/whiteboard_results.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

// A stored result read as the receipts read it.
WhiteboardResultBody whiteboard_body_of(const Json& result) { return read_tool_input_or_empty<WhiteboardResultBody>(result); }

TEST(WhiteboardResults, LabelFollowsTitleAndSceneCount) {
  const std::string title80(80, 't');
  const Json three = Json::array({1, 2, 3});
  struct Case {
    Json result;
    std::string label;
  };
  const Case cases[] = {
      {Json::object(), "✓ Whiteboard delivered"},
      {{{"title", "  "}, {"scenes", Json::array()}}, "✓ Whiteboard delivered"},
      {{{"sceneCount", 0}, {"scenes", three}}, "✓ Whiteboard: 3 scenes"},
      {{{"sceneCount", 2.5}, {"scenes", three}}, "✓ Whiteboard: 3 scenes"},
      {{{"sceneCount", -4}, {"scenes", three}}, "✓ Whiteboard: 3 scenes"},
      {{{"sceneCount", "5"}}, "✓ Whiteboard delivered"},
      {{{"sceneCount", 1}}, "✓ Whiteboard: 1 scene"},
      {{{"sceneCount", 4.0}, {"scenes", three}}, "✓ Whiteboard: 4 scenes"},
      {{{"title", " Auth flow "}, {"sceneCount", 2}}, "✓ Whiteboard: Auth flow · 2 scenes"},
      {{{"title", title80}, {"sceneCount", 2}}, "✓ Whiteboard: " + std::string(69, 't') + "… · 2 scenes"},
      {{{"title", title80}}, "✓ Whiteboard: " + title80},
      {{{"title", std::string(95, 'w')}}, "✓ Whiteboard: " + std::string(89, 'w') + "…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whiteboard_summary_label(whiteboard_body_of(c.result)), c.label) << c.result.dump();
  }
}

}  // namespace
}  // namespace quorvex::tools

// The summary label and receipt details of a whiteboard result.

#include "agent/tools/whiteboard/whiteboard_results.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

// A stored result read as the receipts read it.
WhiteboardResultBody body_of(const Json& result) { return read_tool_input_or_empty<WhiteboardResultBody>(result); }

TEST(WhiteboardResults, LabelAndArgumentsFollowTitleAndSceneCount) {
  const std::string title80(80, 't');
  const Json three = Json::array({1, 2, 3});
  struct Case {
    Json result;
    std::string label;
    std::string arguments;
  };
  const Case cases[] = {
      {Json::object(), "✓ Whiteboard delivered", "{}"},
      {{{"title", "  "}, {"scenes", Json::array()}}, "✓ Whiteboard delivered", "{}"},
      {{{"sceneCount", 0}, {"scenes", three}}, "✓ Whiteboard: 3 scenes", R"({"sceneCount":3})"},
      {{{"sceneCount", 2.5}, {"scenes", three}}, "✓ Whiteboard: 3 scenes", R"({"sceneCount":3})"},
      {{{"sceneCount", -4}, {"scenes", three}}, "✓ Whiteboard: 3 scenes", R"({"sceneCount":3})"},
      {{{"sceneCount", "5"}}, "✓ Whiteboard delivered", "{}"},
      {{{"sceneCount", 1}}, "✓ Whiteboard: 1 scene", R"({"sceneCount":1})"},
      {{{"sceneCount", 4.0}, {"scenes", three}}, "✓ Whiteboard: 4 scenes", R"({"sceneCount":4})"},
      {{{"title", " Auth flow "}, {"sceneCount", 2}},
       "✓ Whiteboard: Auth flow · 2 scenes",
       R"({"sceneCount":2,"title":"Auth flow"})"},
      {{{"title", title80}, {"sceneCount", 2}},
       "✓ Whiteboard: " + std::string(69, 't') + "… · 2 scenes",
       R"({"sceneCount":2,"title":")" + title80 + R"("})"},
      {{{"title", title80}}, "✓ Whiteboard: " + title80, R"({"title":")" + title80 + R"("})"},
      {{{"title", std::string(95, 'w')}},
       "✓ Whiteboard: " + std::string(89, 'w') + "…",
       R"({"title":")" + std::string(95, 'w') + R"("})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whiteboard_summary_label(body_of(c.result)), c.label) << c.result.dump();
    EXPECT_EQ(whiteboard_receipt_details(body_of(c.result), "user_explain_with_whiteboard").arguments, c.arguments)
        << c.result.dump();
  }
}

TEST(WhiteboardResults, ReceiptNameIsCanonical) {
  struct Case {
    const char* given;
    const char* recorded;
  };
  const Case cases[] = {{"user.explain_with_whiteboard", "user_explain_with_whiteboard"},
                        {"", "user_explain_with_whiteboard"},
                        {" explain_with_whiteboard ", "user_explain_with_whiteboard"},
                        {"draw", "draw"}};
  for (const Case& c : cases) {
    const ToolReceiptDetails details = whiteboard_receipt_details(WhiteboardResultBody{}, c.given);
    EXPECT_EQ(details.name, c.recorded);
    EXPECT_FALSE(details.arguments_absent);
  }
}

}  // namespace
}  // namespace quorvex::tools

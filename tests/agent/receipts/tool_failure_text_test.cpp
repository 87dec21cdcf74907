// The failure texts of failed tool results.

#include "agent/receipts/tool_failure_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {
namespace {

TEST(ToolFailureText, FailureTexts) {
  struct Case {
    Json result;
    std::string text;
  };
  const Case cases[] = {
      {{{"wireKind", "snippet"}, {"error", "  no such snippet  "}}, "Snippet failed.\nno such snippet"},
      {{{"wireKind", "snippet"}}, "Snippet failed."},
      {{{"wireKind", "Snippet"}, {"error", "e"}}, "Tool failed.\ne"},
      {{{"wireKind", " research "}, {"error", " "}, {"content", " page down "}},
       "Web research failed.\npage down"},
      {{{"wireKind", "browser"}}, "Browser attempted."},
      {{{"wireKind", "rerireda"}}, "Glimmerod failed."},
      {{{"wireKind", "terminal_control"}, {"error", "x"}}, "Terminal control failed.\nx"},
      {{{"wireKind", "workspace_research"}}, "Workspace research failed."},
      {{{"wireKind", "mutation"}, {"error", " no match "}}, "no match"},
      {{{"wireKind", "mutation"}}, "Mutation rejected: no write-proven completedChanges."},
      {{{"wireKind", "inspect"}, {"content", "gone"}}, "Inspect failed.\ngone"},
      {{{"wireKind", "inspect"}}, "Inspect failed: no typed seat outcomes."},
      {{{"wireKind", "terminal"}, {"receiptText", " Terminal Command Receipt "}, {"error", "e"}},
       "Terminal Command Receipt"},
      {{{"wireKind", "terminal"}, {"receipt_text", "r"}}, "r"},
      {{{"wireKind", "terminal"}, {"error", " boom "}}, "Terminal failed: boom"},
      {{{"wireKind", "terminal"}}, "Terminal command failed."},
      {{{"wireKind", "mcp"}, {"error", "offline"}}, "MCP failed.\noffline"},
      {{{"wireKind", "ask"}}, "Ask failed."},
      {{{"wireKind", "whiteboard"}, {"content", "full"}}, "Whiteboard failed.\nfull"},
      {{{"wireKind", "skill"}, {"error", "unknown skill"}}, "Skill failed.\nunknown skill"},
      {{{"wireKind", "query"}, {"error", "bad pattern"}}, "Query failed.\nbad pattern"},
      {{{"wireKind", "reject"}, {"error", "no such tool"}}, "Tool failed.\nno such tool"},
      {{{"wireKind", "other"}}, "Tool failed."},
      {Json::object(), "Tool failed."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_tool_failure_result(tool_result_from_json(c.result)), c.text) << c.result.dump();
  }
}

TEST(ToolFailureText, FailedRunsSayWhatTheyCan) {
  const auto text = [](Json body) {
    return terminal_receipt_text_or_error(read_failed_result_texts(tool_result_from_json(std::move(body))));
  };
  EXPECT_EQ(text(Json{{"receiptText", " ran "}, {"error", "x"}}), "ran");
  EXPECT_EQ(text(Json{{"error", " spawn failed "}}), "Terminal failed: spawn failed");
  EXPECT_EQ(text(Json{{"error", "   "}}), "Terminal command failed.");
  EXPECT_EQ(text(Json{{"error", 5}}), "Terminal command failed.");
  EXPECT_EQ(text(Json{{"receiptText", 1}, {"receipt_text", " b "}}), "b");
  EXPECT_EQ(text(Json::array()), "Terminal command failed.");
}

}  // namespace
}  // namespace quorvex::tools::wire

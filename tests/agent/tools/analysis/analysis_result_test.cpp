// The result an analysis call leaves: the members it writes, and the answer it keeps read the same by its
// receipt as those members read back.

#include "agent/tools/analysis/analysis_result.h"

#include <gtest/gtest.h>

#include "agent/tools/analysis/analysis_receipt_lines.h"

namespace quorvex::tools {
namespace {

TEST(AnalysisResult, WritesOnlyWhatItHas) {
  const ToolCall call{"call-1", "glimmerod_analyze", "transport-1", Json::object()};
  const Json head = tool_result_json(tool_result_head(call, "rerireda"));
  auto with = [&head](Json extra) {
    Json out = head;
    out.update(extra);
    return out;
  };
  struct Case {
    Json built;
    Json expected;
  };
  const Case cases[] = {
      {tool_result_json(build_analysis_result(call, "/o.md", "/i.json", 12, "overview", std::nullopt)),
       with({{"overviewPath", "/o.md"},
             {"indexPath", "/i.json"},
             {"fileCount", 12},
             {"content", "overview"}})},
      {tool_result_json(build_analysis_result(call, "", "", 0, "", "service not configured")),
       with({{"error", "service not configured"}})},
      {tool_result_json(build_analysis_result(call, "", "/i.json", -4, "", std::nullopt)),
       with({{"indexPath", "/i.json"}})},
      {tool_result_json(build_analysis_result(call, "", "", 0, "", "")), with({{"error", ""}})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(AnalysisResult, ItsReceiptReadsTheAnswerItKeepsAsItsMembersReadBack) {
  const ToolCall call{"call-1", "glimmerod_analyze", "transport-1", Json::object()};
  const ToolResult results[] = {
      build_analysis_result(call, " /o.md ", "/i.json", 12, " overview ", std::nullopt),
      build_analysis_result(call, "", "", 0, "", "service not configured"),
      build_analysis_result(call, "", "/i.json", -4, "", std::nullopt),
  };
  for (const ToolResult& result : results) {
    ASSERT_NE(result.answer_as<AnalysisReceiptResult>(), nullptr);
    const ToolResult back = tool_result_from_json(tool_result_json(result));
    for (bool failed : {false, true}) EXPECT_EQ(analysis_receipt_lines(result, failed), analysis_receipt_lines(back, failed));
  }
}

}  // namespace
}  // namespace quorvex::tools

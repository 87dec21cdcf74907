// The receipt line of a research result.

#include "agent/tools/shared/research_result/research_receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/research_result/research_result.h"

namespace quorvex::tools {
namespace {

// The line of a result given as JSON, read as the receipt reads it.
RoundSummaryItem research_line_of(const Json& result) {
  return research_receipt_line(read_tool_input_or_empty<ResearchReceiptResult>(result));
}

TEST(ResearchReceiptLines, ResearchLines) {
  const RoundSummaryItem line = research_line_of({{"queries", Json::array({" a ", " ", 3, "b"})},
                                                  {"query", "q"},
                                                  {"content", " "},
                                                  {"displayResult", " shown "}});
  const auto* researched = std::get_if<summary::Researched>(&line);
  ASSERT_NE(researched, nullptr);
  EXPECT_EQ(researched->queries, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(researched->detail, "shown");
  EXPECT_EQ(researched->detail_level, kToolResultDetailLevel);

  const RoundSummaryItem single = research_line_of({{"queries", Json::array({" "})}, {"query", " q "}});
  ASSERT_TRUE(std::holds_alternative<summary::Researched>(single));
  EXPECT_EQ(std::get<summary::Researched>(single).queries, std::vector<std::string>{"q"});

  EXPECT_TRUE(std::holds_alternative<summary::NothingToReport>(
      research_line_of({{"queries", Json::array({" ", 4})}, {"query", ""}})));
}

// A research call's result keeps what its receipt reads of it as its answer: the same as read from its
// members, so its receipt lines are the same read either way.
TEST(ResearchReceiptLines, TheResultsAnswerIsWhatItsReceiptReads) {
  const ToolCall call{"r1", "web_research", "t1", Json::object()};
  const ResearchResult results[] = {
      {"research", {" rust async ", " ", "tokio"}, " brief\n", std::nullopt},
      {"workspace_research", {"  "}, "", std::string("No folder.")},
      {"research", {}, "", std::nullopt},
      {"workspace_research", {"where is login"}, "   ", std::nullopt},
  };
  for (const ResearchResult& research : results) {
    const ToolResult result = research_tool_result(call, research);
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    ASSERT_NE(result.answer_as<ResearchReceiptResult>(), nullptr) << research.content;
    EXPECT_EQ(*result.answer_as<ResearchReceiptResult>(), read_tool_input_or_empty<ResearchReceiptResult>(read.body))
        << research.content;
    for (bool failed : {false, true}) {
      EXPECT_EQ(research_receipt_lines(result, failed), research_receipt_lines(read, failed)) << research.content;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools

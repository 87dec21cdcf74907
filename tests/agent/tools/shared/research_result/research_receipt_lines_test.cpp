// The receipt line of a research result.

#include "agent/tools/shared/research_result/research_receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"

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

}  // namespace
}  // namespace quorvex::tools

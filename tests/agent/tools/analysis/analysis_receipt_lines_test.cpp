// The receipt line of an analysis result.

#include "agent/tools/analysis/analysis_receipt_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

// The line of a result given as JSON, read as the receipt reads it.
RoundSummaryItem analysis_line_of(const Json& result) {
  return analysis_receipt_line(read_tool_input_or_empty<AnalysisReceiptResult>(result));
}

TEST(AnalysisReceiptLines, GlimmerodLines) {
  struct Case {
    Json result;
    std::string overview;
    std::optional<std::uint64_t> count;
    std::string detail;
  };
  const Case cases[] = {
      {Json::object(), "_glimmerod_blueprints/OVERVIEW.md", std::nullopt, ""},
      {{{"path", " p.md "}, {"fileCount", 12}, {"content", " c "}}, "p.md", 12, "c"},
      {{{"overviewPath", "o.md"}, {"path", "p.md"}, {"fileCount", -1}, {"displayResult", "d"}},
       "o.md",
       std::nullopt,
       "d"},
      {{{"fileCount", 2.5}}, "_glimmerod_blueprints/OVERVIEW.md", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const RoundSummaryItem line = analysis_line_of(c.result);
    const auto& observed = std::get<summary::AnalysisSummary>(line);
    EXPECT_EQ(observed.summary, c.overview) << c.result.dump();
    EXPECT_EQ(observed.file_count, c.count) << c.result.dump();
    EXPECT_EQ(observed.detail, c.detail) << c.result.dump();
    EXPECT_EQ(observed.detail_level, kToolResultDetailLevel);
  }
}

}  // namespace
}  // namespace quorvex::tools

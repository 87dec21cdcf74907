#include "agent/tools/analysis/analysis_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(AnalysisReport, ReadsTheAnalysisResultRecord) {
  struct Case {
    std::uint64_t file_count;
    const char* overview;
    const char* summary;
    std::int64_t read_count;
    std::string content;
  };
  const std::vector<Case> cases = {
      {3, "Overview", "Summary", 3, "Overview"},
      {2, "  ", "Summary", 2, "Summary"},
      {UINT64_MAX, "", "Summary", 0, "Summary"},
      {static_cast<std::uint64_t>(INT64_MAX), "", "", INT64_MAX, ""},
      {0, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    glimmerod::GlimmerodAnalysisResult result;
    result.file_count = c.file_count;
    result.overview_content = c.overview;
    result.summary = c.summary;
    const AnalysisReport report = read_analysis_report(result);
    EXPECT_EQ(report.file_count, c.read_count) << c.file_count;
    EXPECT_EQ(report.content, c.content) << c.file_count;
  }
  const glimmerod::GlimmerodAnalyzeOutcome outcome =
      glimmerod::glimmerod_outcome("# Overview", {"INDEX.md", "OVERVIEW.md", "auth.md"}, std::nullopt);
  const AnalysisReport report = read_analysis_report(outcome.result);
  EXPECT_EQ(report.overview_path, "_glimmerod_blueprints/OVERVIEW.md");
  EXPECT_EQ(report.index_path, "_glimmerod_blueprints/INDEX.md");
  EXPECT_EQ(report.file_count, 1);
  EXPECT_EQ(report.content, "# Overview");
}

TEST(AnalysisReport, AReportWithoutAnOverviewHasNoJobAndAFailureEndsTheCallWithItsText) {
  const ToolCall call{"call-1", "glimmerod.analyze", "transport-1", Json::object()};
  ToolRoundOutput without_overview;
  push_analysis_report(call, AnalysisReport{"", "b/INDEX.md", 0, ""}, without_overview);
  ASSERT_EQ(without_overview.receipts.size(), 1u);
  EXPECT_EQ(without_overview.receipts[0].status, "done");
  EXPECT_EQ(without_overview.receipts[0].metadata["jobs"], Json::array());
  EXPECT_EQ(without_overview.receipts[0].metadata["indexPath"], "b/INDEX.md");

  ToolRoundOutput failed;
  push_analysis_failure(call, "Glimmerod is not configured.", failed);
  ASSERT_EQ(failed.results.size(), 1u);
  ASSERT_EQ(failed.receipts.size(), 1u);
  EXPECT_EQ(failed.receipts[0].status, "error");
  EXPECT_EQ(failed.results[0].body["error"], "Glimmerod is not configured.");
  EXPECT_FALSE(failed.results[0].body.contains("fileCount"));
}

}  // namespace
}  // namespace quorvex::tools

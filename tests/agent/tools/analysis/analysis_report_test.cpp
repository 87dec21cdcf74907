#include "agent/tools/analysis/analysis_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(AnalysisReport, ReadsTheServicesRecordLeniently) {
  struct Case {
    const char* record;
    std::int64_t file_count;
    std::string content;
  };
  const std::vector<Case> cases = {
      {R"({"fileCount": 3, "overviewContent": "Overview", "summary": "Summary"})", 3, "Overview"},
      {R"({"fileCount": -2, "overviewContent": "  ", "summary": "Summary"})", -2, "Summary"},
      {R"({"fileCount": 18446744073709551615, "summary": "Summary"})", 0, "Summary"},
      {R"({"fileCount": 9223372036854775807})", INT64_MAX, ""},
      {R"({"fileCount": "4", "overviewContent": 7})", 0, ""},
      {R"({"fileCount": 2.5})", 0, ""},
      {R"({})", 0, ""},
  };
  for (const Case& c : cases) {
    const AnalysisReport report = read_analysis_report(OrderedJson::parse(c.record));
    EXPECT_EQ(report.file_count, c.file_count) << c.record;
    EXPECT_EQ(report.content, c.content) << c.record;
  }
  const AnalysisReport paths =
      read_analysis_report(OrderedJson::parse(R"({"overviewPath": "a/overview.md", "indexPath": 5})"));
  EXPECT_EQ(paths.overview_path, "a/overview.md");
  EXPECT_EQ(paths.index_path, "");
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

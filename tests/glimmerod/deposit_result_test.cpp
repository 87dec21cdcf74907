// The deposit listing and the result record of a finished analysis.

#include "glimmerod/deposit_result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/record_json.h"
#include "testing/temp_dir.h"

namespace quorvex::glimmerod {
namespace {
namespace fs = std::filesystem;

TEST(GlimmerodDeposit, ListsRegularFilesInByteOrder) {
  quorvex::testing::TempDir dir;
  for (const char* name : {"a.md", "Z.md", "OVERVIEW.md", "INDEX.md", "b\xff.md"}) {
    std::ofstream(dir.path() / name) << "x";
  }
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "a.md", dir.path() / "link.md");
  auto listed = list_glimmerod_deposit(dir.path());
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, (std::vector<std::string>{"INDEX.md", "OVERVIEW.md", "Z.md", "a.md"}));
  auto missing = list_glimmerod_deposit(dir.path() / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "glimmerod.analyze: list deposit: No such file or directory");
}

TEST(GlimmerodDeposit, ResultRecordCountsTheReportsAndNamesTheHumanView) {
  const GlimmerodAnalyzeOutcome outcome = glimmerod_outcome(
      "# Overview", {"INDEX.md", "OVERVIEW.md", "auth.md", "db.md"}, "https://g.test/view/1");
  EXPECT_EQ(outcome.overview, "# Overview");
  EXPECT_EQ(
      records::write_json_text(outcome.result).value(),
      R"({"kind":"glimmerod_analyze","path":"_glimmerod_blueprints/OVERVIEW.md",)"
      R"("folder":"_glimmerod_blueprints","overviewPath":"_glimmerod_blueprints/OVERVIEW.md",)"
      R"("indexPath":"_glimmerod_blueprints/INDEX.md","overviewContent":"# Overview",)"
      R"("files":["INDEX.md","OVERVIEW.md","auth.md","db.md"],"fileCount":2,"status":"ok",)"
      R"("summary":"Architectural blueprints deposited under _glimmerod_blueprints/ )"
      R"((overview + index + 2 per-file reports).",)"
      R"("receipt":"glimmerod.analyze ok.\nFolder: _glimmerod_blueprints/\n)"
      R"(Overview: _glimmerod_blueprints/OVERVIEW.md\nIndex: _glimmerod_blueprints/INDEX.md\n)"
      R"(Per-file reports: 2\nHuman HTML view: https://g.test/view/1"})");
}

TEST(GlimmerodDeposit, OnlyOverviewAndIndexMakeZeroReports) {
  const GlimmerodAnalyzeOutcome outcome = glimmerod_outcome("x", {"INDEX.md", "OVERVIEW.md"}, std::nullopt);
  EXPECT_EQ(outcome.result.file_count, 0u);
  EXPECT_TRUE(outcome.result.summary.ends_with("(overview + index + 0 per-file reports)."));
  EXPECT_TRUE(outcome.result.receipt.ends_with("\nPer-file reports: 0"));
  EXPECT_EQ(count_file_reports({"index.md", "OVERVIEW.md", "overview.md"}), 2u);
}

}  // namespace
}  // namespace quorvex::glimmerod

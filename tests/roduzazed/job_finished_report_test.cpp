// A job's finish report goes to every window, and the window the job ran in (when it is still
// open) is brought back to the user: restored from minimised and focused.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "roduzazed/job_reports.h"
#include "testing/kept_windows.h"

namespace quorvex::roduzazed {
namespace {

TEST(JobFinishedReport, BringsBackOnlyTheOpenWindowTheJobRanIn) {
  struct Case {
    std::optional<std::string> label;
    std::vector<std::string> presented;
  };
  const std::vector<Case> cases = {
      {std::string("w2"), {"w2"}},
      {std::string("  w2 \n"), {"w2"}},
      {std::string("closed"), {}},
      {std::string("   "), {}},
      {std::nullopt, {}},
  };
  for (const Case& c : cases) {
    testing::KeptWindows windows;
    windows.open = {"main", "w2"};
    RoduzazedJobReport report;
    report.kind = kRoduzazedFinishedKind;
    report.job_id = "job-1";
    report.status = "done";
    report.window_label = c.label;
    emit_roduzazed_finished(windows, &windows, report);
    ASSERT_EQ(windows.sent_count(), 1u);
    EXPECT_EQ(windows.sent()[0].event, "vantor://roduzazed-finished");
    EXPECT_EQ(windows.sent()[0].target, "");
    EXPECT_EQ(windows.presented(), c.presented) << c.label.value_or("(none)");
  }
}

}  // namespace
}  // namespace quorvex::roduzazed

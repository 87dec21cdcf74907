// A job's finish report goes to every window, and the window the job ran in (when it is still
// open) is brought back to the user: restored from minimised and focused.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/wake_record.h"
#include "testing/kept_windows.h"

namespace quorvex::orchestrator::table {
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
  for (const bool handed_over : {false, true}) {
    for (const Case& c : cases) {
      testing::KeptWindows windows;
      windows.open = {"main", "w2"};
      OrchestratorJobReport report;
      report.kind = kOrchestratorFinishedKind;
      report.job_id = "job-1";
      report.status = "done";
      report.window_label = c.label;
      if (handed_over) {
        emit_orchestrator_finished(windows, &windows, std::move(report));
      } else {
        emit_orchestrator_finished(windows, &windows, report);
      }
      ASSERT_EQ(windows.sent_count(), 1u);
      EXPECT_EQ(windows.sent()[0].event, "vantor://roduzazed-finished");
      EXPECT_EQ(windows.sent()[0].target, "");
      EXPECT_EQ(windows.presented(), c.presented) << c.label.value_or("(none)") << " handed over " << handed_over;
    }
  }
}

WakeRecord full_wake(const std::string& id) {
  WakeRecord wake;
  wake.wake_id = id;
  wake.job_id = "job-1";
  wake.at_ms = 1'700'000'000'000;
  wake.actor = "roduzazed";
  wake.model = "vendor/driver";
  wake.usage.prompt_tokens = 120;
  wake.usage.completion_tokens = 7;
  wake.usage.total_tokens = 127;
  wake.usage.cost = 0.25;
  wake.messages = {Json{{"role", "system"}, {"content", "Drive the job."}},
                   Json{{"role", "user"}, {"content", Json::array({Json{{"type", "text"}, {"text", "Round " + id}}})}}};
  wake.tool_calls = {Json{{"id", "call-" + id}, {"function", {{"name", "hand_off"}, {"arguments", "{}"}}}}};
  wake.result_summary = "Handed off.";
  wake.structured_output = Json{{"files", Json::array({"src/cart.ts"})}};
  wake.raw_structured_content = "{\"files\":[\"src/cart.ts\"]}";
  wake.reasoning = "The cart first.";
  wake.decision_action = "message";
  wake.coding_thread_id = "coding-1";
  wake.turn_id = "turn-" + id;
  wake.elapsed_ms = 42;
  return wake;
}

// A report handed over gives its wake records up to the event; the event is the one a lent report
// makes, member for member, and the lent report keeps its records.
TEST(JobFinishedReport, HandedOverReportSendsTheSameEventAsALentOne) {
  OrchestratorJobReport report;
  report.kind = kOrchestratorFinishedKind;
  report.job_id = "job-1";
  report.status = "done";
  report.summary = "Delivered.";
  report.rounds = 2;
  report.wakes = {full_wake("1"), full_wake("2"), WakeRecord{}};
  report.has_seal = true;

  testing::KeptWindows lent;
  emit_orchestrator_finished(lent, nullptr, report);
  ASSERT_EQ(lent.sent_count(), 1u);
  ASSERT_EQ(report.wakes.size(), 3u);
  EXPECT_EQ(report.wakes[0].messages.size(), 2u);
  EXPECT_EQ(wake_record_json(report.wakes[1]), wake_record_json(full_wake("2")));

  testing::KeptWindows handed;
  emit_orchestrator_finished(handed, nullptr, std::move(report));
  ASSERT_EQ(handed.sent_count(), 1u);
  EXPECT_EQ(handed.sent()[0].payload.dump(), lent.sent()[0].payload.dump());
  EXPECT_EQ(lent.sent()[0].payload["wakes"][1]["messages"][1]["content"][0]["text"], "Round 2");
}

TEST(JobFinishedReport, WakeRecordHandedOverIsWrittenAsALentOne) {
  for (const WakeRecord& wake : {full_wake("9"), WakeRecord{}}) {
    WakeRecord copy = wake;
    EXPECT_EQ(wake_record_json(std::move(copy)).dump(), wake_record_json(wake).dump());
  }
}

}  // namespace
}  // namespace quorvex::orchestrator::table

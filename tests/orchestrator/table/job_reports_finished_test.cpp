// A job's finish report goes to every window, and the window the job ran in (when it is still
// open) is brought back to the user: restored from minimised and focused.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/wake_record.h"
#include "records/record_json.h"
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


// What the windows and the commands receive, byte for byte: a full and a sparse report on the
// finish event, the wakes report and the started answer as their commands write them.
TEST(JobFinishedReport, ReportsAreWrittenByteForByte) {
  OrchestratorJobReport full;
  full.kind = kOrchestratorPausedKind;
  full.job_id = "job-1";
  full.status = "paused";
  full.summary = "Waiting.";
  full.outcome_intent = "A cart";
  full.project_folder = "/w/shop";
  full.blocker = "Need a key";
  full.thread_id = "thread-1";
  full.window_label = "main";
  full.rounds = 3;
  full.wakes = {full_wake("1"), WakeRecord{}};
  full.usage = OrchestratorJobUsage{10, 2, 12, 4, 2, 0.5};
  full.pause_reason = "tokens";
  full.has_seal = true;
  full.disk_pulse = records::stored::DiskPulse{1, 2, 3, 4, 5, 6, true};
  OrchestratorJobReport sparse;
  sparse.kind = kOrchestratorFinishedKind;
  sparse.usage.cost = std::numeric_limits<double>::infinity();
  std::vector<std::string> events;
  for (const OrchestratorJobReport& report : {full, sparse}) {
    testing::KeptWindows windows;
    emit_orchestrator_finished(windows, nullptr, report);
    ASSERT_EQ(windows.sent_count(), 1u);
    events.push_back(windows.sent()[0].payload.dump());
  }
  EXPECT_EQ(events[0], R"({"blocker":"Need a key","diskPulse":{"addedLines":5,"created":1,"deleted":3,"edited":2,"files":4,"hasActivity":true,"removedLines":6},"hasSeal":true,"jobId":"job-1","kind":"codingRoduzazedPaused","outcomeIntent":"A cart","pauseReason":"tokens","projectFolder":"/w/shop","rounds":3,"source":"vantor_roduzazed","status":"paused","summary":"Waiting.","threadId":"thread-1","usage":{"cachedTokens":4,"completionTokens":2,"cost":0.5,"promptTokens":10,"totalTokens":12,"wakeCount":2},"wakes":[{"actor":"roduzazed","atMs":1700000000000,"codingThreadId":"coding-1","decisionAction":"message","elapsedMs":42,"jobId":"job-1","messages":[{"content":"Drive the job.","role":"system"},{"content":[{"text":"Round 1","type":"text"}],"role":"user"}],"model":"vendor/driver","rawStructuredContent":"{\"files\":[\"src/cart.ts\"]}","reasoning":"The cart first.","result":"ok","resultSummary":"Handed off.","structuredOutput":{"files":["src/cart.ts"]},"toolCalls":[{"function":{"arguments":"{}","name":"hand_off"},"id":"call-1"}],"turnId":"turn-1","usage":{"cachedTokens":0,"completionTokens":7,"cost":0.25,"promptTokens":120,"totalTokens":127},"wakeId":"1"},{"actor":"","atMs":0,"elapsedMs":0,"jobId":"","messages":[],"model":"","reasoning":"","result":"ok","resultSummary":"","usage":{"cachedTokens":0,"completionTokens":0,"cost":0.0,"promptTokens":0,"totalTokens":0},"wakeId":""}],"windowLabel":"main"})");
  EXPECT_EQ(events[1], R"({"diskPulse":null,"hasSeal":false,"jobId":"","kind":"codingRoduzazedFinished","outcomeIntent":"","projectFolder":"","rounds":0,"source":"vantor_roduzazed","status":"","summary":"","usage":{"cachedTokens":0,"completionTokens":0,"cost":null,"promptTokens":0,"totalTokens":0,"wakeCount":0},"wakes":[]})");
  const OrchestratorJobWakesReport wakes{"job-1", full.wakes, full.usage};
  EXPECT_EQ(records::write_json_text(wakes).value(), R"({"jobId":"job-1","wakes":[{"wakeId":"1","jobId":"job-1","atMs":1700000000000,"actor":"roduzazed","model":"vendor/driver","usage":{"promptTokens":120,"completionTokens":7,"totalTokens":127,"cachedTokens":0,"cost":0.25},"messages":[{"content":"Drive the job.","role":"system"},{"content":[{"text":"Round 1","type":"text"}],"role":"user"}],"toolCalls":[{"function":{"arguments":"{}","name":"hand_off"},"id":"call-1"}],"resultSummary":"Handed off.","structuredOutput":{"files":["src/cart.ts"]},"rawStructuredContent":"{\"files\":[\"src/cart.ts\"]}","reasoning":"The cart first.","result":"ok","decisionAction":"message","codingThreadId":"coding-1","turnId":"turn-1","elapsedMs":42},{"wakeId":"","jobId":"","atMs":0,"actor":"","model":"","usage":{"promptTokens":0,"completionTokens":0,"totalTokens":0,"cachedTokens":0,"cost":0.0},"messages":[],"resultSummary":"","reasoning":"","result":"ok","elapsedMs":0}],"usage":{"promptTokens":10,"completionTokens":2,"totalTokens":12,"cachedTokens":4,"wakeCount":2,"cost":0.5}})");
  EXPECT_EQ(records::write_json_text(OrchestratorStartedAnswer{.job_id = "job-1", .thread_id = "a", .thread_id_b = "b"}).value(),
            R"({"kind":"codingRoduzazedStarted","jobId":"job-1","status":"running","source":"vantor_roduzazed","threadId":"a","threadIdB":"b"})");
  EXPECT_EQ(wake_record_json(full_wake("1")).dump(), R"({"actor":"roduzazed","atMs":1700000000000,"codingThreadId":"coding-1","decisionAction":"message","elapsedMs":42,"jobId":"job-1","messages":[{"content":"Drive the job.","role":"system"},{"content":[{"text":"Round 1","type":"text"}],"role":"user"}],"model":"vendor/driver","rawStructuredContent":"{\"files\":[\"src/cart.ts\"]}","reasoning":"The cart first.","result":"ok","resultSummary":"Handed off.","structuredOutput":{"files":["src/cart.ts"]},"toolCalls":[{"function":{"arguments":"{}","name":"hand_off"},"id":"call-1"}],"turnId":"turn-1","usage":{"cachedTokens":0,"completionTokens":7,"cost":0.25,"promptTokens":120,"totalTokens":127},"wakeId":"1"})");
}

}  // namespace
}  // namespace quorvex::orchestrator::table

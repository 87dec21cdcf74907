// The Roduzazed job table: registration and the one start that wins, finishing, pausing in place,
// the field setters, the reads, the wakes and the snapshot every change announces.

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/job_snapshot.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "testing/recorded_events.h"

namespace quorvex::orchestrator::table {
namespace {

using quorvex::testing::RecordedEvents;

class JobTable : public ::testing::Test {
 protected:
  OrchestratorHostController controller;
  RecordedEvents events;
  ControllerContext context{controller, events};

  void add(const std::string& id, const std::string& mode = "full", const std::string& folder = " /p ") {
    register_orchestrator_job(context, {id, "intent " + id, folder, std::string(" main "), " vantor_host ", mode});
  }
  void set_status(const std::string& id, const std::string& status, std::int64_t started = 0) {
    auto table = controller.jobs.lock_or_fatal();
    (*table)[id].status = status;
    if (started != 0) (*table)[id].started_at_ms = started;
  }
  std::vector<std::string> snapshot_ids() {
    std::vector<std::string> ids;
    for (const auto& entry : take_orchestrator_snapshot(controller).jobs) ids.push_back(entry.id);
    return ids;
  }
  std::size_t changed_events() {
    std::size_t count = 0;
    for (const auto& [name, payload] : events.sent()) count += name == kOrchestratorChangedEvent ? 1 : 0;
    return count;
  }
};

TEST_F(JobTable, RegistrationFilesARunningRecordTrimmedAndAnnounces) {
  store_job_baselines(controller, "job", {{"/a", "x"}});
  add("job");
  auto job = orchestrator_job_record(controller, "job");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->status, "running");
  EXPECT_EQ(job->project_folder, "/p");
  EXPECT_EQ(job->run_owner, "vantor_host");
  EXPECT_EQ(job->window_label, "main");
  EXPECT_EQ(job->kind, "full");
  EXPECT_GT(job->started_at_ms, 0);
  EXPECT_FALSE(stored_job_baselines(controller, "job")) << "registration drops the id's baselines";
  ASSERT_EQ(events.sent().size(), 1u);
  EXPECT_EQ(events.sent()[0].first, "vantor://roduzazed-changed");
  EXPECT_EQ(events.sent()[0].second["runningCount"], 1);
  EXPECT_FALSE(events.sent()[0].second["jobs"][0].contains("windowLabel"));
}

TEST_F(JobTable, ModeGivesTheKind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Lite", "full"}, {" lite ", "lite"}, {"design", "design"}, {"", "full"}, {"other", "full"}};
  for (const auto& [mode, kind] : cases) {
    add("job", mode);
    EXPECT_EQ(orchestrator_job_record(controller, "job")->kind, kind) << mode;
  }
}

TEST_F(JobTable, OnlyOneOfTwoClaimsOfALiveJobWins) {
  add("job");
  set_status("job", "paused");
  // Two resumes of the same paused job at once: one is filed, the other is refused.
  std::atomic<int> won{0};
  std::vector<std::string> refusals;
  std::mutex refusals_mutex;
  std::vector<std::thread> resumes;
  for (int i = 0; i < 8; ++i) {
    resumes.emplace_back([&] {
      auto claim = claim_orchestrator_job(context, {"job", "intent", "/p", std::nullopt, "vantor_host", "full"});
      if (claim.ok()) {
        ++won;
      } else {
        std::lock_guard lock(refusals_mutex);
        refusals.push_back(claim.error());
      }
    });
  }
  for (auto& resume : resumes) resume.join();
  EXPECT_EQ(won.load(), 1);
  ASSERT_EQ(refusals.size(), 7u);
  EXPECT_EQ(refusals[0], "Roduzazed job already live: job");
  EXPECT_EQ(orchestrator_job_record(controller, "job")->status, "running");
}

TEST_F(JobTable, AFailedStartLeavesNoGhostAndAFailedResumeLeavesThePausedJob) {
  // A fresh start whose run never got going.
  auto fresh = claim_orchestrator_job(context, {"fresh", "i", "/p", std::nullopt, "vantor_host", "full"});
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->replaced);
  EXPECT_EQ(live_orchestrator_job_ids(controller), (std::set<std::string>{"fresh"}));
  forget_orchestrator_job(context, "fresh", fresh->replaced);
  EXPECT_FALSE(orchestrator_job_record(controller, "fresh"));
  EXPECT_TRUE(live_orchestrator_job_ids(controller).empty());
  EXPECT_EQ(take_orchestrator_snapshot(controller).running_count, 0u);

  // A resume of a paused job that fails: the paused record, resumable, comes back.
  add("paused");
  {
    auto table = controller.jobs.lock_or_fatal();
    (*table)["paused"].status = "paused";
    (*table)["paused"].has_seal = true;
    (*table)["paused"].summary = "Paused by you.";
  }
  auto resume = claim_orchestrator_job(context, {"paused", "i", "/p", std::nullopt, "vantor_host", "full"});
  ASSERT_TRUE(resume.ok());
  ASSERT_TRUE(resume->replaced);
  forget_orchestrator_job(context, "paused", resume->replaced);
  auto back = orchestrator_job_record(controller, "paused");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, "paused");
  EXPECT_TRUE(back->has_seal);
  EXPECT_TRUE(live_orchestrator_job_ids(controller).empty());

  // A job whose run task was filed is the task's to settle: forgetting it changes nothing.
  auto started = claim_orchestrator_job(context, {"started", "i", "/p", std::nullopt, "vantor_host", "full"});
  ASSERT_TRUE(started.ok());
  file_orchestrator_job_task(controller, "started", RunTaskHandle{});
  forget_orchestrator_job(context, "started");
  EXPECT_TRUE(orchestrator_job_record(controller, "started"));
}

TEST_F(JobTable, FinishAnnouncesTheFinalStateOnceThenPrunes) {
  add("job");
  add("done-before");
  set_status("done-before", "done");
  add("paused");
  set_status("paused", "paused");
  ASSERT_TRUE(register_live_orchestrator_job(controller.gates, "job").ok());
  events.clear();
  EXPECT_TRUE(finish_orchestrator_job(context, "job", {"done", "All good.", std::nullopt, std::string("t-1"), 4}));
  ASSERT_EQ(events.sent().size(), 1u);
  const Json last = events.sent()[0].second;
  bool shown = false;
  for (const Json& entry : last["jobs"]) {
    if (entry["id"] != "job") continue;
    shown = true;
    EXPECT_EQ(entry["status"], "done");
    EXPECT_EQ(entry["summary"], "All good.");
    EXPECT_EQ(entry["threadId"], "t-1");
    EXPECT_EQ(entry["rounds"], 4);
    EXPECT_TRUE(entry.contains("finishedAtMs"));
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(snapshot_ids(), (std::vector<std::string>{"paused"}));
  EXPECT_EQ(pause_gate_state_for_job(controller.gates, "job"), kNoGateState);
}

TEST_F(JobTable, FinishOfUnknownAndCancelledJobs) {
  ASSERT_TRUE(register_live_orchestrator_job(controller.gates, "ghost").ok());
  EXPECT_FALSE(finish_orchestrator_job(context, "ghost", {"done", "", std::nullopt, std::nullopt, 0}));
  EXPECT_TRUE(events.sent().empty());
  EXPECT_EQ(pause_gate_state_for_job(controller.gates, "ghost"), kNoGateState);

  add("job");
  set_status("job", "cancelled");
  ASSERT_TRUE(register_live_orchestrator_job(controller.gates, "job").ok());
  events.clear();
  EXPECT_FALSE(finish_orchestrator_job(context, "job", {"done", "late", std::nullopt, std::nullopt, 1}));
  EXPECT_EQ(orchestrator_job_record(controller, "job")->status, "cancelled");
  EXPECT_EQ(changed_events(), 1u);
  EXPECT_EQ(pause_gate_state_for_job(controller.gates, "job"), kNoGateState);
  EXPECT_TRUE(finish_orchestrator_job(context, "job", {"cancelled", "", std::nullopt, std::nullopt, 0}));
  EXPECT_FALSE(orchestrator_job_record(controller, "job"));
}

TEST_F(JobTable, APausedFinishKeepsItsReasonAndSealAndOthersClearThem) {
  for (const std::string status : {"paused", "failed"}) {
    add("job");
    {
      auto table = controller.jobs.lock_or_fatal();
      (*table)["job"].pause_reason = "provider";
      (*table)["job"].has_seal = true;
    }
    events.clear();
    finish_orchestrator_job(context, "job", {status, "s", std::nullopt, std::nullopt, 2});
    const Json entry = events.sent().at(0).second["jobs"][0];
    EXPECT_EQ(entry.contains("pauseReason"), status == "paused") << status;
    EXPECT_EQ(entry["hasSeal"], status == "paused") << status;
    remove_orchestrator_job(context, "job");
  }
}

TEST_F(JobTable, PausingInPlaceAndResuming) {
  add("job");
  mark_orchestrator_job_paused(context, "job", "Waiting.", "provider", std::string("t"), 3);
  auto job = orchestrator_job_record(controller, "job");
  EXPECT_EQ(job->status, "paused");
  EXPECT_EQ(job->pause_reason, "provider");
  EXPECT_EQ(job->rounds, 3u);
  EXPECT_FALSE(job->has_seal);
  mark_orchestrator_job_paused_by_user(context, "job");
  job = orchestrator_job_record(controller, "job");
  EXPECT_EQ(job->summary, "Paused by you.");
  EXPECT_EQ(job->pause_reason, "user");
  EXPECT_TRUE(job->has_seal);
  mark_orchestrator_job_resumed(context, "job");
  job = orchestrator_job_record(controller, "job");
  EXPECT_EQ(job->status, "running");
  EXPECT_EQ(job->summary, "");
  EXPECT_FALSE(job->pause_reason);
  EXPECT_FALSE(job->has_seal);

  set_status("job", "cancelled");
  events.clear();
  mark_orchestrator_job_paused(context, "job", "x", "user", std::nullopt, 0);
  EXPECT_EQ(orchestrator_job_record(controller, "job")->status, "cancelled");
  EXPECT_TRUE(events.sent().empty());
}

TEST_F(JobTable, FieldSetters) {
  add("job");
  set_orchestrator_job_briefing(context, "job", "   ", std::nullopt);
  EXPECT_EQ(orchestrator_job_record(controller, "job")->outcome_intent, "intent job");
  EXPECT_EQ(orchestrator_job_record(controller, "job")->briefing, "");
  set_orchestrator_job_briefing(context, "job", " brief ", std::nullopt);
  EXPECT_EQ(orchestrator_job_record(controller, "job")->outcome_intent, "brief");
  set_orchestrator_job_briefing(context, "job", "brief", std::string(" goal "));
  EXPECT_EQ(orchestrator_job_record(controller, "job")->outcome_intent, "goal");
  EXPECT_EQ(orchestrator_job_briefing(controller, "job"), "brief");

  set_orchestrator_job_handback_terms(context, "job", " ", " t ", " r ", " p ");
  auto job = orchestrator_job_record(controller, "job");
  EXPECT_EQ(job->outcome_intent, "goal");
  EXPECT_EQ(job->handback_trigger, "t");
  EXPECT_EQ(job->receipt_must_contain, "r");
  EXPECT_EQ(job->receipt_path, "p");

  events.clear();
  set_orchestrator_job_live_actor(context, "job", std::string(" coding "));
  set_orchestrator_job_live_actor(context, "job", std::string("coding"));
  EXPECT_EQ(changed_events(), 1u);
  set_orchestrator_job_live_actor(context, "job", std::string("  "));
  EXPECT_FALSE(orchestrator_job_record(controller, "job")->live_actor);
  set_orchestrator_job_live_actor(context, "unknown", std::string("coding"));
  EXPECT_EQ(changed_events(), 2u);

  bind_orchestrator_job_thread(context, "job", "t-a");
  attach_orchestrator_coding_threads(context, "job", "a", "b");
  EXPECT_EQ(orchestrator_job_thread_id_b(controller, " job "), "b");
  bind_orchestrator_job_thread(context, "job", "c");
  EXPECT_EQ(orchestrator_job_thread_id(controller, "job"), "c");
  EXPECT_FALSE(orchestrator_job_thread_id_b(controller, "job"));
  attach_orchestrator_job_thread(context, "job", "   ");
  EXPECT_FALSE(orchestrator_job_thread_id(controller, "job")) << "a blank thread reads as none";
}

TEST_F(JobTable, LiteTakeoverBriefing) {
  add("lite", "lite");
  add("full");
  EXPECT_EQ(set_lite_takeover_briefing(context, "lite", "  ").error(), "Briefing cannot be empty.");
  EXPECT_EQ(set_lite_takeover_briefing(context, "none", "b").error(), "Roduzazed job is not live.");
  EXPECT_EQ(set_lite_takeover_briefing(context, "full", "b").error(), "Not a Lite takeover.");
  set_status("lite", "paused");
  EXPECT_EQ(set_lite_takeover_briefing(context, "lite", "b").error(), "Roduzazed is not running.");
  set_status("lite", "running");
  EXPECT_TRUE(set_lite_takeover_briefing(context, "lite", " b ").ok());
  EXPECT_EQ(orchestrator_job_record(controller, "lite")->outcome_intent, "b");
}

TEST_F(JobTable, LiveJobsAndTheJobOfAThread) {
  for (const char* status : {"running", "cancelling", "paused", "done"}) {
    add(status);
    set_status(status, status);
    attach_orchestrator_coding_threads(context, status, std::string(" a-") + status, std::string("b-") + status);
  }
  EXPECT_EQ(live_orchestrator_job_ids(controller), (std::set<std::string>{"cancelling", "running"}));
  EXPECT_EQ(find_live_job_for_thread(controller, "a-paused"), "paused");
  EXPECT_EQ(find_live_job_for_thread(controller, " b-cancelling "), "cancelling");
  EXPECT_FALSE(find_live_job_for_thread(controller, "a-done"));
  EXPECT_FALSE(find_live_job_for_thread(controller, "  "));
}

TEST_F(JobTable, SnapshotGroupsSortsAndCounts) {
  add("full-running", "full");
  set_status("full-running", "running", 100);
  add("lite-running", "lite");
  set_status("lite-running", "running", 300);
  add("paused", "full");
  set_status("paused", "paused", 400);
  add("cancelling", "full");
  set_status("cancelling", "cancelling", 200);
  {
    auto table = controller.jobs.lock_or_fatal();
    (*table)["full-running"].kind = "  ";
  }
  const OrchestratorSnapshot snapshot = take_orchestrator_snapshot(controller);
  EXPECT_EQ(snapshot.running_count, 2u);
  EXPECT_EQ(snapshot_ids(), (std::vector<std::string>{"lite-running", "cancelling", "full-running", "paused"}));
  EXPECT_EQ(snapshot.jobs[2].kind, "full");
  const std::string text = orchestrator_snapshot_text(snapshot);
  EXPECT_EQ(text.rfind("{\"runningCount\":2,\"jobs\":[{\"id\":\"lite-running\",\"status\":\"running\"", 0), 0u)
      << text;
  EXPECT_EQ(text.find("briefing"), std::string::npos);
  EXPECT_EQ(text.find("main"), std::string::npos) << "the window label is never shown";
}

TEST_F(JobTable, WakesAreFiledOncePerIdFillTheirThreadAndSumIntoUsage) {
  add("job");
  attach_orchestrator_job_thread(context, "job", "thread-a");
  events.clear();
  WakeRecord first = new_orchestrator_wake("job", "roduzazed", "m");
  first.wake_id = "w1";
  first.result = "running";
  first.usage.prompt_tokens = 7;
  record_orchestrator_wake(context, first);
  WakeRecord second = new_orchestrator_wake("job", "coding", "");
  second.wake_id = "w2";
  second.usage.prompt_tokens = std::numeric_limits<std::uint32_t>::max();
  second.usage.cost = 0.5;
  second.coding_thread_id = "own";
  record_orchestrator_wake(context, second);
  first.result = "ok";
  first.usage.prompt_tokens = 9;
  first.usage.cost = 0.25;
  record_orchestrator_wake(context, first);

  const std::vector<WakeRecord> wakes = orchestrator_job_wakes(controller, " job ");
  ASSERT_EQ(wakes.size(), 2u);
  EXPECT_EQ(wakes[0].wake_id, "w1");
  EXPECT_EQ(wakes[0].result, "ok");
  EXPECT_EQ(wakes[0].coding_thread_id, "thread-a");
  EXPECT_EQ(wakes[1].coding_thread_id, "own");
  ASSERT_EQ(events.sent().size(), 3u);
  EXPECT_EQ(events.sent()[2].first, "vantor://roduzazed-wake");
  EXPECT_EQ(events.sent()[2].second["wakeId"], "w1");

  auto report = orchestrator_job_wakes_report(controller, " job ");
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->usage.prompt_tokens, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(report->usage.wake_count, 2u);
  EXPECT_DOUBLE_EQ(report->usage.cost, 0.75);
  EXPECT_EQ(orchestrator_job_wakes_report(controller, "  ").error(), "jobId is required.");
  const Json empty = records::to_json_value(*orchestrator_job_wakes_report(controller, "none"));
  EXPECT_EQ(empty["wakes"], Json::array());
  EXPECT_EQ(empty["usage"]["wakeCount"], 0);

  // A still-running wake does not count; after a finish the wakes stay readable.
  EXPECT_TRUE(finish_orchestrator_job(context, "job", {"done", "", std::nullopt, std::nullopt, 0}));
  EXPECT_EQ(orchestrator_job_wakes(controller, "job").size(), 2u);
  EXPECT_TRUE(take_orchestrator_snapshot(controller).jobs.empty());
}

TEST_F(JobTable, AWakeWithoutThreadForAJobWithABlankThreadKeepsNone) {
  add("job");
  attach_orchestrator_job_thread(context, "job", "   ");
  WakeRecord wake = new_orchestrator_wake("job", "roduzazed", "m");
  record_orchestrator_wake(context, wake);
  EXPECT_FALSE(orchestrator_job_wakes(controller, "job").at(0).coding_thread_id);
}

TEST_F(JobTable, WakeRecordReadsBackWhatItWrites) {
  WakeRecord wake = new_orchestrator_wake("job", "roduzazed", "model");
  EXPECT_EQ(wake.wake_id.rfind("wake-", 0), 0u);
  wake.messages = {Json{{"role", "user"}}};
  wake.usage.total_tokens = 5;
  wake.reasoning = " thinking ";
  wake.error = "boom";
  wake.turn_id = "t";
  const Json written = wake_record_json(wake);
  EXPECT_FALSE(written.contains("toolCalls"));
  EXPECT_FALSE(written.contains("rawStructuredContent"));
  EXPECT_FALSE(written.contains("codingThreadId"));
  auto read = read_wake_record(written);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(wake_record_json(*read), written);
  EXPECT_EQ(records::write_json_text(wake).value().rfind(R"({"wakeId":)", 0), 0u);
  EXPECT_FALSE(read_wake_record(Json::array()).ok());
}

}  // namespace
}  // namespace quorvex::orchestrator::table

#include "orchestrator/table/job_snapshot_entry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "orchestrator/table/job_table_lists.h"

namespace quorvex::orchestrator::table {
namespace {

OrchestratorJobEntry job(std::string id, std::string kind) {
  OrchestratorJobEntry entry;
  entry.job_id = std::move(id);
  entry.kind = std::move(kind);
  entry.status = "running";
  entry.run_owner = "desktop";
  return entry;
}

TEST(JobSnapshotEntry, KindDefaultsToFull) {
  struct Case {
    std::string kind, expected;
  };
  for (const Case& c :
       std::vector<Case>{{"lite", "lite"}, {"", "full"}, {"  ", "full"}, {" lite ", " lite "}}) {
    EXPECT_EQ(job_snapshot_entry(job("j", c.kind)).kind, c.expected) << "[" << c.kind << "]";
  }
}

TEST(JobSnapshotEntry, CopiesEveryFieldAndStartsUsageAtZero) {
  OrchestratorJobEntry record = job("j1", "lite");
  record.outcome_intent = "ship";
  record.summary = "sum";
  record.project_folder = "/p";
  record.briefing = "brief";
  record.handback_trigger = "when done";
  record.receipt_must_contain = "tests";
  record.receipt_path = "/p/receipt.md";
  record.thread_id = "t1";
  record.pause_reason = "asked";
  record.rounds = 3;
  record.started_at_ms = 1000;
  record.finished_at_ms = 2000;
  record.has_seal = true;
  record.disk_pulse = records::stored::DiskPulse{1, 2, 0, 3, 10, 4, true};

  const Json written = job_snapshot_entry_json(job_snapshot_entry(record));
  EXPECT_EQ(written["id"], "j1");
  EXPECT_EQ(written["status"], "running");
  EXPECT_EQ(written["outcomeIntent"], "ship");
  EXPECT_EQ(written["summary"], "sum");
  EXPECT_EQ(written["projectFolder"], "/p");
  EXPECT_EQ(written["runOwner"], "desktop");
  EXPECT_EQ(written["kind"], "lite");
  EXPECT_EQ(written["briefing"], "brief");
  EXPECT_EQ(written["handbackTrigger"], "when done");
  EXPECT_EQ(written["receiptMustContain"], "tests");
  EXPECT_EQ(written["receiptPath"], "/p/receipt.md");
  EXPECT_EQ(written["threadId"], "t1");
  EXPECT_EQ(written["pauseReason"], "asked");
  EXPECT_EQ(written["rounds"], 3);
  EXPECT_EQ(written["startedAtMs"], 1000);
  EXPECT_EQ(written["finishedAtMs"], 2000);
  EXPECT_EQ(written["hasSeal"], true);
  EXPECT_EQ(written["diskPulse"]["addedLines"], 10);
  EXPECT_EQ(written["usage"]["wakeCount"], 0);
  EXPECT_EQ(written["usage"]["totalTokens"], 0);
}

TEST(JobSnapshotEntry, ItsTextLeavesOutEmptyAndAbsentMembers) {
  OrchestratorJobSnapshotEntry entry = job_snapshot_entry(job("j", ""));
  EXPECT_EQ(job_snapshot_entry_text(entry),
            R"({"id":"j","status":"running","outcomeIntent":"","summary":"","projectFolder":"","runOwner":"desktop",)"
            R"("kind":"full","rounds":0,"startedAtMs":0,"hasSeal":false,)"
            R"("diskPulse":{"created":0,"edited":0,"deleted":0,"files":0,"addedLines":0,"removedLines":0,)"
            R"("hasActivity":false},)"
            R"("usage":{"promptTokens":0,"completionTokens":0,"totalTokens":0,"cachedTokens":0,"wakeCount":0,)"
            R"("cost":0.0}})");
}

TEST(JobSnapshotEntry, ItsTextWritesEveryMemberInFieldOrder) {
  OrchestratorJobSnapshotEntry entry = job_snapshot_entry(job("j", "lite"));
  entry.briefing = " ";  // a blank text is not empty
  entry.receipt_path = "/r";
  entry.live_actor = "driver";
  entry.thread_id = "ta";
  entry.thread_id_b = "tb";
  entry.blocker = "b";
  entry.pause_reason = "user";
  entry.rounds = 4294967295u;
  entry.started_at_ms = 5;
  entry.finished_at_ms = -1;  // before the epoch
  entry.usage = {1, 2, 3, 4, 5, 0.5};
  EXPECT_EQ(job_snapshot_entry_text(entry),
            R"({"id":"j","status":"running","outcomeIntent":"","summary":"","projectFolder":"","runOwner":"desktop",)"
            R"("kind":"lite","briefing":" ","receiptPath":"/r","liveActor":"driver","threadId":"ta","threadIdB":"tb",)"
            R"("blocker":"b","pauseReason":"user","rounds":4294967295,"startedAtMs":5,"finishedAtMs":-1,)"
            R"("hasSeal":false,)"
            R"("diskPulse":{"created":0,"edited":0,"deleted":0,"files":0,"addedLines":0,"removedLines":0,)"
            R"("hasActivity":false},)"
            R"("usage":{"promptTokens":1,"completionTokens":2,"totalTokens":3,"cachedTokens":4,"wakeCount":5,)"
            R"("cost":0.5}})");
  entry.usage.cost = std::numeric_limits<double>::infinity();
  EXPECT_NE(job_snapshot_entry_text(entry).find(R"("cost":null})"), std::string::npos);
}

TEST(JobTableLists, UnknownJobsStillGiveTargets) {
  std::map<std::string, OrchestratorJobEntry> jobs;
  jobs["a"] = job("a", "lite");
  jobs["a"].thread_id = "ta";
  jobs["c"] = job("c", "");
  jobs["c"].run_owner = "tolvaris_peer";
  EXPECT_EQ(collect_job_cancel_targets({"c", "gone", "a"}, jobs),
            (std::vector<JobCancelTarget>{{"c", "tolvaris_peer", std::nullopt, ""},
                                          {"gone", "", std::nullopt, ""},
                                          {"a", "desktop", std::string("ta"), "lite"}}));
  EXPECT_TRUE(collect_job_cancel_targets({}, jobs).empty());
}

TEST(JobTableLists, RunningFullJobsInTableOrder) {
  std::map<std::string, OrchestratorJobEntry> jobs;
  const auto put = [&](std::string id, std::string kind, std::string status) {
    OrchestratorJobEntry entry = job(id, std::move(kind));
    entry.status = std::move(status);
    jobs[id] = std::move(entry);
  };
  put("b", "", "running");
  put("a", "full", "running");
  put("c", " lite ", "running");  // a Lite job, blanks and all
  put("d", "", "Running");        // the status counts exactly
  put("e", "", "paused");
  put("f", "Lite", "running");    // only "lite" itself is a Lite job
  EXPECT_EQ(running_full_job_ids(jobs), (std::vector<std::string>{"a", "b", "f"}));
  EXPECT_TRUE(running_full_job_ids({}).empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::table

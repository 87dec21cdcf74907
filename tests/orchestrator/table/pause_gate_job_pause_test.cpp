// Roduzazed jobs stopped on the way, through the headless test host: a provider that keeps failing
// pauses the job with its seal on disk; the job resumes from that seal, also after the host was
// restarted; the pause and cancel commands stop a job in the middle of a wake and in the middle of a
// coding turn, and a paused job resumes in place where its run waits at the gate.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orchestrator/records/orchestrator_seal.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::job_pause_e2e {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::CallRole;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::StartedJob;

constexpr const char* kOriginal = "export const total = 1;\n";

// A driver stream that says a little and then waits until the job stops it.
ReplyScript stalled_wake() { return ReplyScript().reasoning("Weighing the next step").stall(); }
// A coding stream that says a little and then waits until the job stops it.
ReplyScript stalled_coding() { return ReplyScript().text("Working on it").stall(); }

class JobPause : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override { write_project_file("src/app.ts", kOriginal); }

  // The driver fails every attempt as an unavailable provider would.
  void driver_unavailable() {
    scripts_.choose(CallRole::driver, [](const ProviderRequest&) {
      return ReplyScript::http_error(503, R"({"error":{"message":"upstream unavailable"}})");
    });
  }
  // The driver closes the job at its next wake.
  void driver_delivers(const std::string& summary) {
    scripts_.choose(CallRole::driver, [summary](const ProviderRequest&) { return testing::delivered_reply(summary); });
  }

  // The seal on disk, read back whole.
  OrchestratorSeal read_seal(const std::string& job_id) {
    const std::string text = seal_text(job_id);
    auto seal = parse_orchestrator_seal(text);
    EXPECT_TRUE(seal.ok()) << (seal.ok() ? "" : seal.error()) << "\n" << text.substr(0, 2000);
    return seal.ok() ? *seal : OrchestratorSeal{};
  }

  // Pauses the job through the command and checks what the window hears.
  void pause_and_check(const StartedJob& job) {
    const std::optional<Json> answer = pause(job.id);
    EXPECT_EQ(answer_value(answer), 1) << answer_error(answer);
    const std::optional<Json> kill = next_event(testing::kHostTurnKillEvent);
    ASSERT_TRUE(kill);
    EXPECT_EQ((*kill)["jobIds"], Json::array({job.id}));
    ASSERT_EQ((*kill)["targets"].size(), 1u);
    EXPECT_EQ((*kill)["targets"][0]["reason"], "pause");
    EXPECT_EQ((*kill)["targets"][0]["runOwner"], "vantor_host");
    EXPECT_EQ((*kill)["targets"][0]["threadId"], job.thread_a);
    const std::optional<Json> paused = next_event(testing::kJobPausedEvent);
    ASSERT_TRUE(paused);
    EXPECT_EQ((*paused)["kind"], "codingRoduzazedPaused");
    EXPECT_EQ((*paused)["jobId"], job.id);
    EXPECT_EQ((*paused)["status"], "paused");
    EXPECT_EQ((*paused)["summary"], "Paused by you.");
    EXPECT_EQ((*paused)["pauseReason"], "user");
    EXPECT_EQ((*paused)["hasSeal"], true);
    EXPECT_EQ((*paused)["windowLabel"], "main");
    Json entry = job_entry(snapshot(), job.id);
    EXPECT_EQ(entry["status"], "paused") << entry.dump();
    EXPECT_EQ(entry["hasSeal"], true);
  }
};

TEST_F(JobPause, AProviderThatKeepsFailingPausesTheJobWithItsSealAndTheSealResumesIt) {
  driver_unavailable();
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  Json paused = wait_finished(job.id);
  EXPECT_EQ(paused["status"], "paused") << paused.dump();
  EXPECT_EQ(paused["pauseReason"], "provider");
  EXPECT_EQ(paused["hasSeal"], true);
  EXPECT_EQ(paused["rounds"], 0) << "the failed wake is not counted";
  const std::string summary = paused.value("summary", std::string());
  EXPECT_TRUE(summary.starts_with("Paused. Model provider error. ")) << summary;
  EXPECT_NE(summary.find("503"), std::string::npos) << summary;
  // Three attempts per wake.
  EXPECT_EQ(scripts_.count(CallRole::driver), 3u);

  // The seal is on disk, whole, and names the job, its folder and its thread; it holds no key.
  ASSERT_TRUE(fs::exists(seal_path(job.id)));
  EXPECT_TRUE(seal_exists_command(job.id));
  const OrchestratorSeal seal = read_seal(job.id);
  EXPECT_EQ(seal.job_id, job.id);
  EXPECT_EQ(seal.project_folder, folder_);
  EXPECT_EQ(seal.thread_id, job.thread_a);
  EXPECT_EQ(pause_reason_word(seal.pause_reason), "provider");
  EXPECT_EQ(seal.rounds, 0u);
  EXPECT_EQ(seal_text(job.id).find(testing::kJobKey), std::string::npos);

  // The job is gone from the table (its run ended), so the resume takes the seal.
  EXPECT_TRUE(job_entry(snapshot(), job.id).is_null());
  driver_delivers("The total was already fine.");
  const std::optional<Json> resumed = resume(job.id);
  Json started = answer_value(resumed);
  EXPECT_EQ(started["kind"], "codingRoduzazedStarted") << answer_error(resumed);
  EXPECT_EQ(started["jobId"], job.id);
  EXPECT_EQ(started["threadId"], job.thread_a);
  EXPECT_EQ(started["threadIdB"], job.thread_b);
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(finished["rounds"], 1);
  EXPECT_EQ(everything_said().find(testing::kJobKey), std::string::npos);
}

TEST_F(JobPause, ASealResumesTheJobAfterTheHostRestarts) {
  for (const bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "killed" : "closed");
    driver_unavailable();
    const StartedJob job = start_job("Set the total to 2.");
    ASSERT_FALSE(job.id.empty());
    EXPECT_EQ(wait_finished(job.id)["status"], "paused");
    ASSERT_TRUE(fs::exists(seal_path(job.id)));

    restart_host(crash);
    // Nothing of the job lives in the new host but its seal.
    Json table = snapshot();
    EXPECT_TRUE(table["jobs"].empty()) << table.dump();
    EXPECT_TRUE(seal_exists_command(job.id));

    scripts_.coding(testing::tool_reply(
        "c_edit", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                     {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 2"}}})}}));
    scripts_.coding(testing::text_reply("The total is 2."));
    const auto wakes = std::make_shared<std::atomic<int>>(0);
    scripts_.choose(CallRole::driver, [wakes](const ProviderRequest&) {
      return ++*wakes == 1 ? testing::hand_off_reply({"src/app.ts"}, {}, "Set the total to 2.")
                          : testing::delivered_reply("The total is 2.");
    });
    Json started = answer_value(resume(job.id));
    EXPECT_EQ(started["threadId"], job.thread_a);
    Json finished = wait_finished(job.id);
    EXPECT_EQ(finished["status"], "done") << finished.dump();
    EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
    // The coding turn ran on the sealed thread of slot A.
    Json thread = stored_thread(job.thread_a);
    ASSERT_FALSE(thread["turns"].empty()) << thread.dump().substr(0, 2000);
    write_project_file("src/app.ts", kOriginal);
  }
}

TEST_F(JobPause, PausedMidWakeTheJobWaitsAtItsGateAndResumesInPlace) {
  scripts_.driver(stalled_wake());
  scripts_.driver(testing::delivered_reply("Done after the pause."));
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  ASSERT_TRUE(scripts_.wait_for(CallRole::driver, 1));
  pause_and_check(job);
  // The run parked at its gate wrote its seal.
  EXPECT_TRUE(fs::exists(seal_path(job.id)));
  EXPECT_EQ(read_seal(job.id).job_id, job.id);

  const std::optional<Json> resumed = resume(job.id);
  Json started = answer_value(resumed);
  EXPECT_EQ(started["jobId"], job.id) << answer_error(resumed);
  EXPECT_EQ(started["threadId"], job.thread_a);
  EXPECT_EQ(started["threadIdB"], job.thread_b);
  Json running = wait_job_status(job.id, "running");
  EXPECT_EQ(job_entry(running, job.id)["hasSeal"], false);
  EXPECT_FALSE(job_entry(running, job.id).contains("pauseReason"));

  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(finished["rounds"], 1) << "the stopped wake's round was taken back";
  EXPECT_EQ(scripts_.count(CallRole::driver), 2u);
  // The stopped wake was filed as cancelled.
  bool cancelled_wake = false;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job.id))
    cancelled_wake = cancelled_wake || (wake["actor"] == "roduzazed" && wake["result"] == "cancelled");
  EXPECT_TRUE(cancelled_wake);
}

TEST_F(JobPause, PausedMidCodingTurnTheMessageIsSentAgainAfterTheResume) {
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the total in src/app.ts to 2."));
  scripts_.coding(stalled_coding());
  scripts_.coding(testing::tool_reply(
      "c_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  scripts_.coding(testing::text_reply("The total is 2."));
  scripts_.driver(testing::delivered_reply("The total is 2."));
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  ASSERT_TRUE(scripts_.wait_for(CallRole::coding, 1));
  pause_and_check(job);
  EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);

  answer_value(resume(job.id));
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  // The driver was not asked again for the interrupted message: it went out again as it was.
  EXPECT_EQ(scripts_.count(CallRole::driver), 2u);
  const auto coding = scripts_.requests(CallRole::coding);
  ASSERT_EQ(coding.size(), 3u);
  EXPECT_NE(coding[1].body["messages"].dump().find("Set the total in src/app.ts to 2."), std::string::npos);
}

TEST_F(JobPause, CancelledMidWakeOrMidCodingTurnTheJobEndsAndLeavesNothing) {
  for (const CallRole where : {CallRole::driver, CallRole::coding}) {
    SCOPED_TRACE(testing::call_role_name(where));
    const std::size_t driver_before = scripts_.count(CallRole::driver);
    const std::size_t coding_before = scripts_.count(CallRole::coding);
    if (where == CallRole::driver) {
      scripts_.driver(stalled_wake());
    } else {
      scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the total in src/app.ts to 2."));
      scripts_.coding(stalled_coding());
    }
    const StartedJob job = start_job("Set the total to 2.");
    ASSERT_FALSE(job.id.empty());
    if (where == CallRole::driver) {
      ASSERT_TRUE(scripts_.wait_for(CallRole::driver, driver_before + 1));
    } else {
      ASSERT_TRUE(scripts_.wait_for(CallRole::coding, coding_before + 1));
    }
    const std::optional<Json> answer = cancel(job.id);
    EXPECT_EQ(answer_value(answer), 1) << answer_error(answer);
    const std::optional<Json> kill = next_event(testing::kHostTurnKillEvent, [&](const Json& payload) {
      return payload["jobIds"] == Json::array({job.id});
    });
    ASSERT_TRUE(kill);
    EXPECT_EQ((*kill)["targets"][0]["reason"], "cancel");
    Json finished = wait_finished(job.id);
    EXPECT_EQ(finished["status"], "cancelled") << finished.dump();
    EXPECT_EQ(finished["summary"], "Task Ready to Begin");
    EXPECT_EQ(finished["rounds"], 0);
    EXPECT_EQ(finished["hasSeal"], false);
    EXPECT_FALSE(finished.contains("pauseReason"));
    EXPECT_FALSE(fs::exists(seal_path(job.id)));
    EXPECT_TRUE(job_entry(snapshot(), job.id).is_null());
    // A cancelled job is not there to pause or cancel again.
    EXPECT_EQ(answer_value(pause(job.id)), 0);
    EXPECT_EQ(answer_value(cancel(job.id)), 0);
    EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
  }
  // The project takes a new job at once.
  scripts_.driver(testing::delivered_reply("Fine as it is."));
  const StartedJob next = start_job("Check the total.");
  ASSERT_FALSE(next.id.empty());
  EXPECT_EQ(wait_finished(next.id)["status"], "done");
}

TEST_F(JobPause, CancelAllStopsEveryRunningJob) {
  scripts_.choose(CallRole::driver, [](const ProviderRequest&) { return stalled_wake(); });
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  ASSERT_TRUE(scripts_.wait_for(CallRole::driver, 1));
  EXPECT_EQ(answer_value(cancel_all()), 1);
  EXPECT_EQ(wait_finished(job.id)["status"], "cancelled");
  EXPECT_EQ(answer_value(cancel_all()), 0);
}

TEST_F(JobPause, ThePauseCancelAndReadCommandsAnswerForJobsThatAreNotThere) {
  const std::string unknown = "5d7b3a8e-1c2f-4a6b-9d0e-7f8a9b0c1d2e";
  EXPECT_EQ(answer_error(pause("  ")), "jobId is required.");
  EXPECT_EQ(answer_error(cancel("")), "jobId is required.");
  EXPECT_EQ(answer_value(pause(unknown)), 0);
  EXPECT_EQ(answer_value(cancel(unknown)), 0);
  EXPECT_EQ(answer_value(cancel_all()), 0);
  EXPECT_FALSE(seal_exists_command("", folder_));
  EXPECT_FALSE(seal_exists_command(unknown));
  Json wakes = job_wakes(unknown);
  EXPECT_EQ(wakes["jobId"], unknown);
  EXPECT_EQ(wakes["wakes"], Json::array());
  EXPECT_EQ(wakes["usage"]["wakeCount"], 0);
  EXPECT_EQ(answer_error(host().call("vantor_roduzazed_job_wakes", Json{{"request", {{"jobId", " "}}}})),
            "jobId is required.");
  Json table = snapshot();
  EXPECT_EQ(table["runningCount"], 0);
  EXPECT_EQ(table["jobs"], Json::array());
  // Nothing was announced for jobs that are not there.
  EXPECT_TRUE(events_named(testing::kJobFinishedEvent).empty());
  EXPECT_TRUE(events_named(testing::kHostTurnKillEvent).empty());
}

TEST_F(JobPause, TheResumeCommandRefusesWhatItCannotResume) {
  const std::string unknown = "5d7b3a8e-1c2f-4a6b-9d0e-7f8a9b0c1d2e";
  EXPECT_EQ(answer_error(resume(unknown)), "No pause seal found for this Roduzazed run.");
  EXPECT_EQ(answer_error(resume("  ")), "jobId is required.");
  Json no_folder = resume_request(unknown);
  no_folder["request"]["projectFolder"] = " ";
  EXPECT_EQ(answer_error(host().call("vantor_roduzazed_resume_job", no_folder)), "projectFolder is required.");
  // The settings are checked before the job id.
  Json no_model = resume_request(" ");
  no_model["request"]["model"] = "";
  EXPECT_EQ(answer_error(host().call("vantor_roduzazed_resume_job", no_model)), "Roduzazed requires a selected model.");
  EXPECT_TRUE(snapshot()["jobs"].empty());
}

TEST_F(JobPause, ARunningJobCannotBeResumed) {
  scripts_.driver(stalled_wake());
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  ASSERT_TRUE(scripts_.wait_for(CallRole::driver, 1));
  EXPECT_EQ(answer_error(resume(job.id)), "Roduzazed job already live: " + job.id);
  EXPECT_EQ(answer_value(cancel(job.id)), 1);
  EXPECT_EQ(wait_finished(job.id)["status"], "cancelled");
}

}  // namespace
}  // namespace quorvex::orchestrator::job_pause_e2e

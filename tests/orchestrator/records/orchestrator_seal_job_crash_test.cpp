// A Roduzazed job whose host is killed on the way, again and again at different points of the job:
// what is left on disk is a readable seal or none, never a half-written one, and the next host
// starts with no job in its table (nothing that claims to run without a run behind it). A readable
// seal resumes the job; a missing one is refused in words.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orchestrator/records/orchestrator_seal.h"
#include "testing/file_text.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::job_crash_e2e {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::CallRole;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::StartedJob;

class JobCrash : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override { write_project_file("src/app.ts", "export const total = 1;\n"); }

  // Every file of the seal folder that is a seal (not a temporary file beside one) parses whole.
  void expect_whole_seals(const std::string& job_id) {
    const fs::path path = seal_path(job_id);
    if (!fs::exists(path.parent_path())) return;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      if (entry.path().extension() != ".json") continue;
      const std::string text = testing::read_text(entry.path());
      auto seal = parse_orchestrator_seal(text);
      EXPECT_TRUE(seal.ok()) << entry.path() << ": " << (seal.ok() ? "" : seal.error()) << "\n" << text.substr(0, 500);
    }
  }
};

TEST_F(JobCrash, AKilledHostLeavesAWholeSealOrNoneAndNoGhostJob) {
  // A job that pauses and resumes in place over and over (each pause writes its seal), its driver
  // handing the coding agent a message each wake; the host is killed after a different number of
  // the job's events each time.
  const auto wake = std::make_shared<std::atomic<int>>(0);
  const auto keep_handing_off = [wake](const ProviderRequest&) {
    return testing::hand_off_reply({"src/app.ts"}, {}, "Add a comment line " + std::to_string(++*wake) + ".");
  };
  scripts_.choose(CallRole::driver, keep_handing_off);
  scripts_.choose(CallRole::coding, [](const ProviderRequest&) {
    return ReplyScript().text("Adding it.").pause(std::chrono::milliseconds(30)).text(" Done.").finish("stop").done();
  });

  constexpr int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const StartedJob job = start_job("Keep adding comments.");
    ASSERT_FALSE(job.id.empty());
    // Let the job get some way: `run` pause and resume cycles, then a number of its events.
    for (int cycle = 0; cycle < run; ++cycle) {
      ASSERT_EQ(answer_value(pause(job.id)), 1) << "cycle " << cycle;
      ASSERT_EQ(answer_value(resume(job.id))["jobId"], job.id) << "cycle " << cycle;
    }
    for (int seen = 0; seen < 2 + run; ++seen) {
      if (!next_event(testing::kJobChangedEvent)) break;
    }
    restart_host(/*crash=*/true);

    expect_whole_seals(job.id);
    // The new host knows of no job: nothing runs, nothing blocks the threads or the chat.
    Json table = snapshot();
    EXPECT_EQ(table["runningCount"], 0) << table.dump();
    EXPECT_TRUE(table["jobs"].empty()) << table.dump();
    // A whole seal resumes the job; with none the resume is refused in words.
    scripts_.choose(CallRole::driver, [](const ProviderRequest&) { return testing::delivered_reply("Enough comments."); });
    const bool sealed = fs::exists(seal_path(job.id));
    EXPECT_EQ(seal_exists_command(job.id), sealed);
    const std::optional<Json> resumed = resume(job.id);
    if (sealed) {
      EXPECT_EQ(answer_value(resumed)["jobId"], job.id) << answer_error(resumed);
      EXPECT_EQ(wait_finished(job.id)["status"], "done");
    } else {
      EXPECT_EQ(answer_error(resumed), "No pause seal found for this Roduzazed run.");
      EXPECT_TRUE(snapshot()["jobs"].empty());
    }
    scripts_.choose(CallRole::driver, keep_handing_off);
  }
}

TEST_F(JobCrash, AFailedResumeLeavesNoGhostJob) {
  // A seal whose folder is not the request's: the resume is refused and files nothing.
  scripts_.choose(CallRole::driver, [](const ProviderRequest&) {
    return ReplyScript::http_error(503, R"({"error":{"message":"upstream unavailable"}})");
  });
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  EXPECT_EQ(wait_finished(job.id)["status"], "paused");
  ASSERT_TRUE(fs::exists(seal_path(job.id)));
  const std::string other = project_folder("elsewhere");
  fs::create_directories(seal_path(job.id, other).parent_path());
  fs::copy_file(seal_path(job.id), seal_path(job.id, other));
  const std::optional<Json> refused = resume(job.id, other);
  EXPECT_EQ(answer_error(refused), "Roduzazed resume folder `" + other + "` does not match the sealed job folder `" +
                                        folder_ + "`.");
  Json table = snapshot();
  EXPECT_TRUE(table["jobs"].empty()) << table.dump();
  EXPECT_EQ(table["runningCount"], 0);

  // Two resumes of one seal at once: one runs the job, the other is refused, and one job is filed.
  scripts_.choose(CallRole::driver, [](const ProviderRequest&) {
    return ReplyScript().reasoning("Slow").pause(std::chrono::milliseconds(200)).stall();
  });
  Json first_id = host().send_call("vantor_roduzazed_resume_job", resume_request(job.id));
  Json second_id = host().send_call("vantor_roduzazed_resume_job", resume_request(job.id));
  const std::optional<Json> first = host().next_answer(first_id);
  const std::optional<Json> second = host().next_answer(second_id);
  ASSERT_TRUE(first && second);
  const int won = ((*first)["ok"] == true) + ((*second)["ok"] == true);
  EXPECT_EQ(won, 1) << first->dump() << "\n" << second->dump();
  const Json& loser = (*first)["ok"] == true ? *second : *first;
  EXPECT_EQ(loser.value("error", std::string()), "Roduzazed job already live: " + job.id) << loser.dump();
  Json live = snapshot();
  EXPECT_EQ(live["runningCount"], 1) << live.dump();
  EXPECT_EQ(answer_value(cancel(job.id)), 1);
  EXPECT_EQ(wait_finished(job.id)["status"], "cancelled");
  EXPECT_TRUE(snapshot()["jobs"].empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::job_crash_e2e

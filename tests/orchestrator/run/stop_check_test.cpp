#include "orchestrator/run/stop_check.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "orchestrator/run/job_run_fixture.h"
#include "orchestrator/records/orchestrator_seal.h"

namespace quorvex::orchestrator::run {
namespace {

using testing::JobRunFixture;
using testing::kJobId;
using testing::run_on;

// Waits (bounded against a hang) until the run parked at its gate.
void wait_parked(const JobRunJob& job) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (orchestrator::table::pause_gate_state(*job.gate->gate) != orchestrator::table::kGatePaused) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the run never parked";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::future<StopCheckOutcome> check_in_background(JobRunFixture& fixture, const JobRunJob& job,
                                                  const JobRunProgress& progress, std::string failure) {
  return std::async(std::launch::async, [&fixture, &job, &progress, failure] {
    return run_on(fixture.runtime, check_run_stop(job, progress, failure));
  });
}

TEST(StopCheckTest, APauseWithASeatedThreadSealsParksAndResumes) {
  JobRunFixture fixture;
  JobRunJob job = fixture.job();
  const JobRunProgress progress = JobRunFixture::progress(true);
  ASSERT_EQ(orchestrator::table::pause_job_gate(fixture.controller->gates, kJobId), 0);
  job.renew_tokens();

  std::future<StopCheckOutcome> outcome = check_in_background(fixture, job, progress, "whatever failed");
  wait_parked(job);
  Result<OrchestratorSeal> sealed = read_orchestrator_seal(fixture.brain_folder(), kJobId);
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_EQ(sealed->pause_reason, PauseReason::kUser);
  EXPECT_EQ(sealed->rounds, 3U);

  std::ifstream file(orchestrator_seal_path(fixture.brain_folder(), kJobId).value());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(testing::kApiKey), std::string::npos) << "the seal carries no API key";

  ASSERT_EQ(orchestrator::table::resume_job_gate(fixture.controller->gates, kJobId), 0);
  EXPECT_TRUE(std::holds_alternative<StopResumed>(outcome.get()));
  EXPECT_TRUE(orchestrator_seal_exists(fixture.brain_folder(), kJobId));
}

// The app quitting under a job the user paused leaves it paused by the user, not disconnected.
TEST(StopCheckTest, AnAbortWhileParkedWithoutAThreadSealsTheUsersPause) {
  JobRunFixture fixture;
  JobRunJob job = fixture.job();
  const JobRunProgress progress = JobRunFixture::progress(false);
  ASSERT_EQ(orchestrator::table::pause_job_gate(fixture.controller->gates, kJobId), 0);
  job.renew_tokens();

  std::future<StopCheckOutcome> outcome = check_in_background(fixture, job, progress, "x");
  wait_parked(job);
  EXPECT_FALSE(orchestrator_seal_exists(fixture.brain_folder(), kJobId));
  orchestrator::table::abort_all_pause_gates(fixture.controller->gates);

  StopCheckOutcome ended = outcome.get();
  ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(ended));
  const JobReleaseRecord& record = std::get<JobReleaseRecord>(ended);
  EXPECT_EQ(record.status, JobReleaseStatus::kPaused);
  EXPECT_EQ(record.pause_reason, PauseReason::kUser);
  EXPECT_EQ(record.summary, "Paused by you.");
  EXPECT_TRUE(record.has_seal);
  Result<OrchestratorSeal> sealed = read_orchestrator_seal(fixture.brain_folder(), kJobId);
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_EQ(sealed->pause_reason, PauseReason::kUser);
}

TEST(StopCheckTest, APauseWithoutAGateEndsPausedAtOnce) {
  JobRunFixture fixture;
  JobRunJob job = fixture.job(false);
  job.tokens.pause.cancel();
  job.tokens.halt.cancel();
  StopCheckOutcome ended = run_on(fixture.runtime, check_run_stop(job, JobRunFixture::progress(true), "x"));
  ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(ended));
  EXPECT_EQ(std::get<JobReleaseRecord>(ended).summary, "Paused by you.");
  EXPECT_EQ(std::get<JobReleaseRecord>(ended).pause_reason, PauseReason::kUser);
  EXPECT_TRUE(orchestrator_seal_exists(fixture.brain_folder(), kJobId));
}

TEST(StopCheckTest, FailuresWithoutAPauseAreReadByTheirTokensAndText) {
  struct Case {
    const char* name;
    bool abort;
    bool cancel;
    const char* failure;
    bool cancelled_record;  // else NotStopped
  };
  const Case cases[] = {
      {"abort without a seated thread", true, false, "x", true},
      {"cancel", false, true, "x", true},
      {"exactly cancelled", false, false, "cancelled", true},
      {"capitalised", false, false, "Cancelled", false},
      {"with a full stop", false, false, "cancelled.", false},
      {"any other failure", false, false, "attach failed", false},
  };
  for (const Case& c : cases) {
    JobRunFixture fixture;
    JobRunJob job = fixture.job(false);
    if (c.abort) job.tokens.abort.cancel();
    if (c.cancel) job.tokens.cancel.cancel();
    if (c.abort || c.cancel) job.tokens.halt.cancel();
    StopCheckOutcome ended = run_on(fixture.runtime, check_run_stop(job, JobRunFixture::progress(false), c.failure));
    if (c.cancelled_record) {
      ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(ended)) << c.name;
      EXPECT_EQ(std::get<JobReleaseRecord>(ended).summary, "Task Ready to Begin") << c.name;
      EXPECT_EQ(std::get<JobReleaseRecord>(ended).status, JobReleaseStatus::kCancelled) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<StopNotStopped>(ended)) << c.name;
    }
  }
}

TEST(StopCheckTest, ASealThatCannotBeWrittenWhileParkingIsReportedAndTheRunStaysResumable) {
  JobRunFixture fixture;
  JobRunJob job = fixture.job();
  const JobRunProgress progress = JobRunFixture::progress(true);
  // A file where the seal folder belongs: no seal can be written.
  std::ofstream(fixture.brain_folder() / std::string(kSealFolderName)) << "in the way";
  ASSERT_EQ(orchestrator::table::pause_job_gate(fixture.controller->gates, kJobId), 0);
  job.renew_tokens();

  std::future<StopCheckOutcome> outcome = check_in_background(fixture, job, progress, "x");
  wait_parked(job);
  const std::vector<orchestrator::table::WakeRecord> recorded = fixture.recorded();
  ASSERT_EQ(recorded.size(), 1U);
  EXPECT_EQ(recorded[0].actor, kPauseSealActor);
  EXPECT_EQ(recorded[0].result, "failed");
  EXPECT_TRUE(recorded[0].error.has_value());
  EXPECT_EQ(recorded[0].coding_thread_id, "thread-a");

  ASSERT_EQ(orchestrator::table::resume_job_gate(fixture.controller->gates, kJobId), 0);
  EXPECT_TRUE(std::holds_alternative<StopResumed>(outcome.get()));
}

}  // namespace
}  // namespace quorvex::orchestrator::run

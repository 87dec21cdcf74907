#include <gtest/gtest.h>

#include "orchestrator/jobs/job_start.h"
#include "orchestrator/jobs/run_driver.h"

namespace quorvex::orchestrator::jobs {
namespace {

TEST(JobOutcomeTest, AFailedRunIsReleasedBareAndSettledWithItsPrefix) {
  const Result<JobReleaseRecord> failed = Err("the wake broke");
  const JobSettlement settled = settle_run_outcome(failed);
  EXPECT_EQ(settled.status, "failed");
  EXPECT_EQ(settled.summary, "Roduzazed failed: the wake broke");
  EXPECT_FALSE(settled.has_seal);
  EXPECT_FALSE(settled.pause_reason);
  const host::JobCompletion completion = completion_of(failed);
  EXPECT_EQ(completion.status, "failed");
  EXPECT_EQ(completion.summary, "the wake broke");
  EXPECT_EQ(completion.rounds, 0U);
}

TEST(JobOutcomeTest, APausedRunKeepsItsSealAndReason) {
  JobReleaseRecord paused;
  paused.status = JobReleaseStatus::kPaused;
  paused.summary = "Paused. Model provider error. vantor.provider_http: 503";
  paused.thread_id = "thread-a";
  paused.pause_reason = PauseReason::kProvider;
  paused.rounds = 4;
  paused.has_seal = true;
  const JobSettlement settled = settle_run_outcome(paused);
  EXPECT_EQ(settled.status, "paused");
  EXPECT_EQ(settled.pause_reason, "provider");
  EXPECT_TRUE(settled.has_seal);
  EXPECT_EQ(settled.rounds, 4U);
  EXPECT_EQ(completion_of(paused).thread_id, "thread-a");
}

TEST(JobOutcomeTest, SealFoldersCompareWithSlashesMadeOneKind) {
  EXPECT_EQ(normalize_seal_folder(" C:\\work\\app\\ "), "C:/work/app");
  EXPECT_EQ(normalize_seal_folder("C:/work/app"), "C:/work/app");
  EXPECT_NE(normalize_seal_folder("c:/work/app"), normalize_seal_folder("C:/work/app"));
  EXPECT_EQ(normalize_seal_folder("///"), "");
}

TEST(JobOutcomeTest, TheOpenRouterKeyFlag) {
  records::stored::StartRoduzazedRequest request;
  llm::RoduzazedLlmSettings settings;
  settings.api_key = "sk-key";
  EXPECT_TRUE(start_has_openrouter_key(request, settings));
  settings.base_url = "http://127.0.0.1:9/v1";
  EXPECT_FALSE(start_has_openrouter_key(request, settings));
  request.open_router_api_key = "   ";
  EXPECT_FALSE(start_has_openrouter_key(request, settings));
  request.open_router_api_key = "sk-or";
  EXPECT_TRUE(start_has_openrouter_key(request, settings));
}

}  // namespace
}  // namespace quorvex::orchestrator::jobs

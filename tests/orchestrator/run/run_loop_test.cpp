#include "orchestrator/run/run_loop.h"


#include <gtest/gtest.h>

#include "orchestrator/run/job_run_fixture.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_llm_provider.h"

namespace quorvex::orchestrator::run {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using testing::JobRunFixture;
using testing::kApiKey;
using testing::kJobId;
using testing::run_on;

// A job whose two coding threads are seated in the table, its driver on the local provider.
struct RunLoopCase {
  RunLoopCase() {
    const orchestrator::table::ControllerContext context{*fixture.controller, *fixture.windows, nullptr};
    orchestrator::table::register_orchestrator_job(context, orchestrator::table::JobRegistration{kJobId, "Ship it",
                                                                          fixture.project.string(), "main",
                                                                          "vantor_host", "full"});
    orchestrator::table::set_orchestrator_job_threads(context, kJobId, "thread-a", "thread-b");
  }

  RunLoopInputs inputs(bool with_gate = false) {
    JobRunJob job = fixture.job(with_gate);
    job.settings.base_url = provider.base_url();
    job.settings.model = "local/model";
    job.record_wake = [this](orchestrator::table::WakeRecord record) { wakes.push_back(std::move(record)); };
    FreshStartHook hook = [this](FreshStartCall call) -> runtime::Task<Result<MiseReceipt>> {
      hook_calls.push_back(call.workspace_map);
      MiseReceipt receipt;
      receipt.skip_research = true;
      co_return receipt;
    };
    return RunLoopInputs{std::move(job), std::move(hook), std::nullopt};
  }

  Result<JobReleaseRecord> run(RunLoopInputs given) { return run_on(fixture.runtime, orchestrator_run_loop(std::move(given))); }

  // Neither the wake records nor an event carries the key.
  void expect_no_key() {
    for (const orchestrator::table::WakeRecord& wake : wakes) {
      EXPECT_EQ(orchestrator::table::wake_record_json(wake).dump().find(kApiKey), std::string::npos);
    }
    for (const auto& sent : fixture.windows->sent()) {
      EXPECT_EQ(sent.payload.dump().find(kApiKey), std::string::npos) << sent.event;
    }
  }

  JobRunFixture fixture;
  LocalLlmProvider provider;
  std::vector<orchestrator::table::WakeRecord> wakes;  // filed from the run's own task, read after it ended
  std::vector<std::string> hook_calls;
};

TEST(RunLoopTest, AJobTheDriverClosesEndsDoneOnItsSeatedThread) {
  RunLoopCase job;
  job.provider.enqueue(quorvex::testing::tool_reply("call_1", "mark_outcome_as_fully_delivered",
                                                    Json{{"summary", "Shipped."}}));
  Result<JobReleaseRecord> outcome = job.run(job.inputs());
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, JobReleaseStatus::kDone);
  EXPECT_EQ(outcome->summary, "Shipped.");
  EXPECT_EQ(outcome->thread_id, "thread-a");
  EXPECT_EQ(outcome->rounds, 1U);
  EXPECT_FALSE(outcome->has_seal);
  ASSERT_EQ(job.hook_calls.size(), 1U);
  EXPECT_FALSE(job.hook_calls[0].empty()) << "the hook sees the chat's workspace map";
  EXPECT_FALSE(job.wakes.empty());
  job.expect_no_key();
}

TEST(RunLoopTest, ABlockedDecisionEndsBlockedWithItsBlocker) {
  RunLoopCase job;
  job.provider.enqueue(quorvex::testing::tool_reply(
      "call_1", "blocked", Json{{"summary", "Cannot go on."}, {"blocker", "Needs the staging password."}}));
  Result<JobReleaseRecord> outcome = job.run(job.inputs());
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, JobReleaseStatus::kBlocked);
  EXPECT_EQ(outcome->summary, "Cannot go on.");
  EXPECT_EQ(outcome->blocker, "Needs the staging password.");
}

TEST(RunLoopTest, AProviderFailurePausesTheJobWithItsSealOnDisk) {
  RunLoopCase job;
  // Every attempt of the wake meets the same failure.
  job.provider.set_chooser([](const quorvex::testing::ProviderRequest&) {
    return ReplyScript::http_error(503, R"({"error":{"message":"upstream down"}})");
  });
  Result<JobReleaseRecord> outcome = job.run(job.inputs());
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, JobReleaseStatus::kPaused);
  EXPECT_EQ(outcome->pause_reason, PauseReason::kProvider);
  EXPECT_EQ(outcome->summary.rfind("Paused. Model provider error. ", 0), 0U) << outcome->summary;
  EXPECT_TRUE(outcome->has_seal);
  EXPECT_EQ(outcome->rounds, 0U) << "the failed round is taken back";
  Result<OrchestratorSeal> seal = read_orchestrator_seal(job.fixture.brain_folder(), kJobId);
  ASSERT_TRUE(seal.ok()) << seal.error();
  EXPECT_EQ(seal->session.coding_thread_id, "thread-a");
  EXPECT_EQ(seal->pause_reason, PauseReason::kProvider);
  job.expect_no_key();
}

TEST(RunLoopTest, ACancelledFreshStartEndsBeforeAnyAttach) {
  RunLoopCase job;
  RunLoopInputs inputs = job.inputs();
  inputs.job.tokens.cancel.cancel();
  Result<JobReleaseRecord> outcome = job.run(std::move(inputs));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, JobReleaseStatus::kCancelled);
  EXPECT_EQ(outcome->summary, "Task Ready to Begin");
  EXPECT_EQ(outcome->rounds, 0U);
  EXPECT_TRUE(job.hook_calls.empty());
  EXPECT_TRUE(job.provider.chat_requests().empty());
}

TEST(RunLoopTest, AFreshStartWithoutItsPreparationFails) {
  RunLoopCase job;
  RunLoopInputs inputs = job.inputs();
  inputs.hook.reset();
  Result<JobReleaseRecord> outcome = job.run(std::move(inputs));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "Roduzazed fresh start requires mise en place prep.");
}

TEST(RunLoopTest, AResumedJobWhosePauseStillHoldsIsSealedAgainWithoutAttaching) {
  RunLoopCase job;
  RunLoopInputs inputs = job.inputs();
  OrchestratorSeal seal;
  seal.job_id = kJobId;
  seal.rounds = 7;
  seal.thread_id = "thread-sealed";
  seal.pending_flight = MessageFlight{"Finish the form", "a"};
  inputs.resume = seal;
  inputs.hook.reset();
  inputs.job.tokens.pause.cancel();
  Result<JobReleaseRecord> outcome = job.run(std::move(inputs));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, JobReleaseStatus::kPaused);
  EXPECT_EQ(outcome->pause_reason, PauseReason::kUser);
  EXPECT_EQ(outcome->rounds, 7U);
  Result<OrchestratorSeal> written = read_orchestrator_seal(job.fixture.brain_folder(), kJobId);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written->rounds, 7U);
  EXPECT_EQ(written->pending_flight, seal.pending_flight);
  EXPECT_TRUE(job.provider.chat_requests().empty());
}

TEST(RunLoopTest, ASealWithoutAThreadCannotBeResumed) {
  RunLoopCase job;
  RunLoopInputs inputs = job.inputs();
  inputs.resume = OrchestratorSeal{};
  inputs.resume->thread_id = "  ";
  Result<JobReleaseRecord> outcome = job.run(std::move(inputs));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "Roduzazed seal has no coding thread to resume.");
}

}  // namespace
}  // namespace quorvex::orchestrator::run

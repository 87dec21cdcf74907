#include <algorithm>
#include <future>

#include <gtest/gtest.h>

#include "orchestrator/jobs/job_start.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "orchestrator/run/job_run_fixture.h"
#include "testing/local_llm_provider.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::jobs {
namespace {

using run::testing::JobRunFixture;
using run::testing::kJobId;
using run::testing::run_on;

ResumeJobCall resume_call(JobRunFixture& fixture, std::string job_id, std::string folder) {
  ResumeJobCall call{fixture.services, std::string("main"), {}, {}};
  call.request.job_id = std::move(job_id);
  call.request.project_folder = std::move(folder);
  call.settings.model = "local/model";
  call.settings.base_url = "http://127.0.0.1:9";
  return call;
}

void write_seal(JobRunFixture& fixture, const std::string& outcome_intent = "Ship it") {
  OrchestratorSession session;
  session.coding_thread_id = "thread-a";
  session.coding_thread_id_b = "thread-b";
  OrchestratorSeal seal = new_orchestrator_seal(kJobId, fixture.project.string(), outcome_intent, "", 2, PauseReason::kUser,
                                          session, PrepReceipt{}, "local/model");
  ASSERT_TRUE(write_orchestrator_seal(seal, fixture.brain_folder()).ok());
}

std::string resume_error(JobRunFixture& fixture, ResumeJobCall call) {
  Result<orchestrator::table::OrchestratorStartedAnswer> answer = run_on(fixture.runtime, resume_orchestrator_job(std::move(call)));
  return answer.ok() ? std::string("<ok>") : answer.error();
}

TEST(JobResumeTest, ARequestIsCheckedBeforeItsSealIsRead) {
  JobRunFixture fixture;
  EXPECT_EQ(resume_error(fixture, resume_call(fixture, "  ", fixture.project.string())), "jobId is required.");
  EXPECT_EQ(resume_error(fixture, resume_call(fixture, kJobId, " ")), "projectFolder is required.");
  EXPECT_EQ(resume_error(fixture, resume_call(fixture, kJobId, fixture.project.string())),
            "No pause seal found for this Roduzazed run.");
  write_seal(fixture);
  const std::string elsewhere = (fixture.temp.path() / "elsewhere").string();
  EXPECT_EQ(resume_error(fixture, resume_call(fixture, kJobId, elsewhere)),
            "No pause seal found for this Roduzazed run.");
}

// The resumed run's brief is checked as a new one is: a seal without an outcome intent resumes
// nothing and binds no chat.
TEST(JobResumeTest, ASealWithoutAnOutcomeIntentDoesNotResume) {
  JobRunFixture fixture;
  write_seal(fixture, " \n ");
  EXPECT_EQ(resume_error(fixture, resume_call(fixture, kJobId, fixture.project.string())),
            "Roduzazed requires outcome_intent.");
  EXPECT_FALSE(orchestrator::table::orchestrator_job_record(*fixture.controller, kJobId));
  EXPECT_EQ(orchestrator::table::pause_gate_state_for_job(fixture.controller->gates, kJobId), orchestrator::table::kNoGateState);
  EXPECT_FALSE(workspace::require_chat_binding(*fixture.lanes, "thread-a").ok());
}

TEST(JobResumeTest, AResumeThatCannotRunLeavesNoJobBehind) {
  JobRunFixture fixture;
  write_seal(fixture);
  fixture.tasks->cancel();  // the application takes no more tasks
  EXPECT_EQ(resume_error(fixture, resume_call(fixture, kJobId, fixture.project.string())),
            "Roduzazed job could not start: the application is shutting down.");
  EXPECT_FALSE(orchestrator::table::orchestrator_job_record(*fixture.controller, kJobId));
  EXPECT_EQ(orchestrator::table::pause_gate_state_for_job(fixture.controller->gates, kJobId), orchestrator::table::kNoGateState);
  EXPECT_FALSE(orchestrator::table::has_orchestrator_job_task(*fixture.controller, kJobId));
  EXPECT_TRUE(orchestrator::table::live_orchestrator_job_ids(*fixture.controller).empty());
}

TEST(JobResumeTest, OfTwoOverlappingResumesOfOneSealOneRuns) {
  // The winner's run waits on its driver until the test ends, so the job stays live.
  quorvex::testing::LocalLlmProvider provider;
  provider.set_chooser([](const quorvex::testing::ProviderRequest&) {
    return quorvex::testing::ReplyScript().stall_before_head();
  });
  JobRunFixture fixture;
  write_seal(fixture);
  auto resume_call = [&provider](JobRunFixture& on, std::string job_id, std::string folder) {
    ResumeJobCall call = jobs::resume_call(on, std::move(job_id), std::move(folder));
    call.settings.base_url = provider.base_url();
    return call;
  };
  std::future<std::string> first = std::async(std::launch::async, [&] {
    return resume_error(fixture, resume_call(fixture, kJobId, fixture.project.string()));
  });
  std::future<std::string> second = std::async(std::launch::async, [&] {
    return resume_error(fixture, resume_call(fixture, kJobId, fixture.project.string()));
  });
  std::vector<std::string> answers = {first.get(), second.get()};
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers[0], "<ok>");
  EXPECT_EQ(answers[1], std::string("Roduzazed job already live: ") + kJobId);
}

}  // namespace
}  // namespace quorvex::orchestrator::jobs

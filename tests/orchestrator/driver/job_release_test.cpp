#include "orchestrator/driver/job_release.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "paths/brain_paths.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator {
namespace {

namespace fs = std::filesystem;
using runtime::CancellationToken;
using orchestrator::table::LiveJobRegistration;
using orchestrator::table::LivePauseGates;
using orchestrator::table::PauseGateTokens;

constexpr const char* kReleasedJobId = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(JobReleaseTest, ClassifiesFailedModelCalls) {
  struct Case {
    const char* error;
    std::optional<PauseReason> reason;
  };
  const Case cases[] = {
      {"vantor.credits_required: top up", PauseReason::kTokens},
      {"vantor.provider_http: 429 rate limit", PauseReason::kProvider},
      {"vantor.provider_http: 402 house_credits_empty", PauseReason::kTokens},
      {"vantor.provider_start_timeout: slow", PauseReason::kProvider},
      {"vantor.stream_idle_timeout: idle", PauseReason::kProvider},
      {"vantor.provider_timeout: x", PauseReason::kProvider},
      {"vantor.provider_connect: refused", PauseReason::kProvider},
      {"vantor.provider_body: cut", PauseReason::kProvider},
      {"RATE LIMIT reached", PauseReason::kTokens},
      {"Monthly QUOTA used", PauseReason::kTokens},
      {"Connection reset by peer", PauseReason::kProvider},
      {"vantor.credits_required without its colon", PauseReason::kTokens},
      {"Insufficient funds", PauseReason::kTokens},
      {"provider error (402 Payment Required)", PauseReason::kTokens},
      {"provider error (429 Too Many Requests)", PauseReason::kTokens},
      {"OpenRouter error: bad gateway", PauseReason::kProvider},
      {"request timed out", PauseReason::kProvider},
      {"upstream error (503 Service Unavailable)", PauseReason::kProvider},
      {"upstream error (502 Bad Gateway)", PauseReason::kProvider},
      {"upstream error (500 Internal)", PauseReason::kProvider},
      {"upstream error (500)", std::nullopt},
      {" vantor.provider_http: x", std::nullopt},
      {"vantor.lost_tool_calls: none", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_llm_failure(c.error), c.reason) << c.error;
}

TEST(JobReleaseTest, ReadsTheRunsTokens) {
  CancellationToken pause;
  CancellationToken abort;
  CancellationToken cancel;
  EXPECT_EQ(pause_reason_from_tokens(pause, abort), std::nullopt);
  EXPECT_FALSE(is_pause_only(pause, abort, cancel));
  pause.cancel();
  EXPECT_EQ(pause_reason_from_tokens(pause, abort), PauseReason::kUser);
  EXPECT_TRUE(is_pause_only(pause, abort, cancel));
  cancel.cancel();
  EXPECT_FALSE(is_pause_only(pause, abort, cancel));
  abort.cancel();
  EXPECT_EQ(pause_reason_from_tokens(pause, abort), PauseReason::kDisconnect);
  EXPECT_FALSE(is_pause_only(pause, CancellationToken(), cancel));
  CancellationToken abort_only;
  abort_only.cancel();
  EXPECT_FALSE(is_pause_only(pause, abort_only, CancellationToken()));
  EXPECT_EQ(pause_reason_from_tokens(CancellationToken(), abort_only), PauseReason::kDisconnect);
}

TEST(JobReleaseTest, ReadyToBeginCopiesTheThreadAsItIs) {
  OrchestratorSession session;
  EXPECT_EQ(ready_to_begin_status(session, 3),
            (JobReleaseRecord{JobReleaseStatus::kCancelled, "Task Ready to Begin", std::nullopt, std::nullopt,
                              std::nullopt, 3, false}));
  session.coding_thread_id = "  ";
  EXPECT_FALSE(has_coding_thread(session));
  EXPECT_EQ(ready_to_begin_status(session, 0).thread_id, "  ");
  session.coding_thread_id = "thread-a";
  EXPECT_TRUE(has_coding_thread(session));
  EXPECT_EQ(job_release_status_word(JobReleaseStatus::kPaused), "paused");
  EXPECT_EQ(job_release_status_word(JobReleaseStatus::kCancelled), "cancelled");
}

class JobReleaseSealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brief.project_folder = (root.path() / "project").string();
    brief.outcome_intent = "ship it";
    brief.notes_for_coding_agent_supervisor = "notes";
    brief.brain_root = " " + (root.path() / "brain").string() + " ";
    brief.llm = OptionalLlmOverlay{.api_key = "sk-secret-overlay-key", .byok_key = "sk-secret-byok"};
    session.coding_thread_id = "thread-a";
    app.data = root.path() / "data";
    app.cache = root.path() / "cache";
  }
  JobReleaseInputs inputs() const { return {kReleasedJobId, brief, "driver/model", session, prep, 4, flight, app}; }
  std::string seal_text() const {
    std::ifstream file(root.path() / "brain" / "roduzazed-seals" / (std::string(kReleasedJobId) + ".json"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  testing::TempDir root;
  OrchestratorBrief brief;
  OrchestratorSession session;
  PrepReceipt prep;
  std::optional<PendingFlight> flight = PendingFlight{MessageFlight{"do the thing", "a"}};
  ports::AppPaths app;
};

TEST_F(JobReleaseSealTest, APausedRecordComesWithItsSeal) {
  Result<JobReleaseRecord> record = build_job_release_record(inputs(), PauseReason::kProvider, "  upstream 503 ");
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ(*record, (JobReleaseRecord{JobReleaseStatus::kPaused, "Paused. Model provider error. upstream 503",
                                       std::nullopt, "thread-a", PauseReason::kProvider, 4, true}));
  Result<OrchestratorSeal> seal = read_orchestrator_seal(root.path() / "brain", kReleasedJobId);
  ASSERT_TRUE(seal.ok()) << seal.error();
  EXPECT_EQ(seal->job_id, kReleasedJobId);
  EXPECT_EQ(seal->rounds, 4U);
  EXPECT_EQ(seal->pause_reason, PauseReason::kProvider);
  EXPECT_EQ(seal->driver_model, "driver/model");
  EXPECT_EQ(seal->pending_flight, flight);
  EXPECT_EQ(seal->session, session);
  // The brief's model overlay carries credentials; the seal holds none of them.
  const std::string text = seal_text();
  EXPECT_EQ(text.find("sk-secret"), std::string::npos);

  Result<JobReleaseRecord> blank_detail = build_job_release_record(inputs(), PauseReason::kUser, "   ");
  ASSERT_TRUE(blank_detail.ok());
  EXPECT_EQ(blank_detail->summary, "Paused by you.");
}

TEST_F(JobReleaseSealTest, WithoutABrainFolderTheWorkspaceBrainDataFolderHoldsTheSeal) {
  brief.brain_root = "  ";
  fs::create_directories(brief.project_folder);
  Result<JobReleaseRecord> record = build_job_release_record(inputs(), PauseReason::kTokens, std::nullopt);
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ(record->summary, "Paused. Provider credits or token limit.");
  Result<fs::path> brain = paths::workspace_brain_data_dir(app, brief.project_folder);
  ASSERT_TRUE(brain.ok());
  EXPECT_TRUE(read_orchestrator_seal(*brain, kReleasedJobId).ok());
}

TEST_F(JobReleaseSealTest, AFailedSealWriteGivesItsErrorAndNoRecord) {
  // A file where the seal folder's parent should be.
  std::ofstream(root.path() / "brain-file") << "x";
  brief.brain_root = (root.path() / "brain-file").string();
  Result<JobReleaseRecord> record = build_job_release_record(inputs(), PauseReason::kUser, std::nullopt);
  ASSERT_FALSE(record.ok());
  // The seal writer's own error, unchanged.
  const OrchestratorSeal seal = new_orchestrator_seal(kReleasedJobId, brief.project_folder, brief.outcome_intent, "", 0,
                                                PauseReason::kUser, session, prep, "driver/model");
  Result<fs::path> direct = write_orchestrator_seal(seal, brief.brain_root);
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(record.error(), direct.error());
}

TEST_F(JobReleaseSealTest, StopDecisions) {
  CancellationToken abort;
  CancellationToken cancel;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(stop_release_record(inputs(), abort, cancel)));

  abort.cancel();
  cancel.cancel();
  session.coding_thread_id.reset();
  StopDecision unsealed = stop_release_record(inputs(), abort, cancel);
  ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(unsealed));
  EXPECT_EQ(std::get<JobReleaseRecord>(unsealed), ready_to_begin_status(session, 4));
  EXPECT_FALSE(fs::exists(root.path() / "brain"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(stop_release_record(inputs(), abort, CancellationToken())));

  session.coding_thread_id = "thread-a";
  StopDecision sealed = stop_release_record(inputs(), abort, cancel);
  ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(sealed));
  const JobReleaseRecord& paused = std::get<JobReleaseRecord>(sealed);
  EXPECT_EQ(paused.summary, "Paused. Quorvex disconnected.");
  EXPECT_EQ(paused.pause_reason, PauseReason::kDisconnect);
  EXPECT_TRUE(paused.has_seal);
  EXPECT_TRUE(read_orchestrator_seal(root.path() / "brain", kReleasedJobId).ok());

  brief.brain_root = (root.path() / "brain" / "roduzazed-seals" / (std::string(kReleasedJobId) + ".json")).string();
  StopDecision failed = stop_release_record(inputs(), abort, cancel);
  ASSERT_TRUE(std::holds_alternative<StopRunError>(failed));
  EXPECT_FALSE(std::get<StopRunError>(failed).message.empty());
}

TEST(JobReleaseTokensTest, RearmTakesTheGatesFreshTokensAfterAResume) {
  LivePauseGates gates("test gates");
  Result<LiveJobRegistration> job = register_live_orchestrator_job(gates, "job");
  ASSERT_TRUE(job.ok());
  PauseGateTokens copies = job->tokens;
  ASSERT_EQ(pause_job_gate(gates, "job"), 0);
  park_pause_gate(*job->live.gate);
  ASSERT_EQ(resume_job_gate(gates, "job"), 0);
  EXPECT_TRUE(copies.pause.is_cancelled());
  EXPECT_TRUE(copies.halt.is_cancelled());

  PauseGateTokens untouched = copies;
  rearm_pause_tokens(nullptr, untouched);
  EXPECT_TRUE(untouched.halt.is_cancelled());

  rearm_pause_tokens(job->live.gate.get(), copies);
  EXPECT_FALSE(copies.pause.is_cancelled());
  EXPECT_FALSE(copies.halt.is_cancelled());
  ASSERT_EQ(cancel_job_gate(gates, "job"), 0);
  EXPECT_TRUE(copies.cancel.is_cancelled());
  EXPECT_TRUE(copies.halt.is_cancelled());
}

}  // namespace
}  // namespace quorvex::orchestrator

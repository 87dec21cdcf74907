#include <gtest/gtest.h>

#include "orchestrator/run/coding_send.h"
#include "orchestrator/run/run_round_step.h"
#include "records/record_json.h"
#include "records/stored/verification_receipts.h"

namespace quorvex::orchestrator::run {
namespace {

OrchestratorSession seated() {
  OrchestratorSession session;
  session.coding_thread_id = "thread-a";
  session.coding_thread_id_b = "thread-b";
  return session;
}

std::vector<std::string> slots_of(const std::vector<PendingHandoff>& handoffs) {
  std::vector<std::string> slots;
  for (const PendingHandoff& handoff : handoffs) slots.push_back(handoff.slot + "=" + handoff.text);
  return slots;
}

TEST(RoundRulesTest, AParallelSendGoesOnceToEachCodingThread) {
  struct Case {
    const char* name;
    std::vector<PendingHandoff> given;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"one per slot, the last given", {{"a", "1"}, {"A", "2"}}, {"A=2"}},
      {"ordered by slot", {{"b", "1"}, {"a", "2"}}, {"a=2", "b=1"}},
      {"a third slot beside a and b", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {"a=1", "b=2"}},
      // "x" is not "b": it names coding thread A, as "a" does, so the two are one send.
      {"two slots of thread A", {{"x", "1"}, {"a", "2"}}, {"a=2"}},
      {"b and a blank slot", {{"b", "1"}, {" ", "2"}}, {" =2", "b=1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slots_of(parallel_send_plan(seated(), c.given)), c.sent) << c.name;
  }
}

TEST(RoundRulesTest, HandOffsWithoutAThreadStayApart) {
  OrchestratorSession session;
  session.coding_thread_id = "thread-a";
  const std::vector<PendingHandoff> plan = parallel_send_plan(session, {{"a", "1"}, {"b", "2"}});
  EXPECT_EQ(slots_of(plan), (std::vector<std::string>{"a=1", "b=2"}));
}

TEST(RoundRulesTest, TheLookaheadIndexSaturates) {
  EXPECT_EQ(lookahead_wake_index(0), 10000U);
  EXPECT_EQ(lookahead_wake_index(4), 10004U);
  EXPECT_EQ(lookahead_wake_index(4294967290U), 4294967295U);
}

JobRunProgress progress_with(std::optional<TurnReceipt> receipt, std::vector<Json> checks) {
  JobRunProgress progress;
  progress.session.coding_thread_id = "thread-a";
  progress.session.latest_turn_receipt = std::move(receipt);
  progress.session.latest_verification_receipts = std::move(checks);
  progress.rounds = 5;
  return progress;
}

TEST(RoundRulesTest, DoneClosesUnlessWorkHangsOrAFailedCheckWasNotYetChallenged) {
  WakeDecision done{"done", {}, "All shipped", std::nullopt, std::nullopt};

  JobRunProgress plain = progress_with(std::nullopt, {});
  RoundStep closed = close_on_done(plain, done);
  ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(closed));
  EXPECT_EQ(std::get<JobReleaseRecord>(closed).status, JobReleaseStatus::kDone);
  EXPECT_EQ(std::get<JobReleaseRecord>(closed).summary, "All shipped");
  EXPECT_EQ(std::get<JobReleaseRecord>(closed).thread_id, "thread-a");
  EXPECT_EQ(std::get<JobReleaseRecord>(closed).rounds, 5U);

  TurnReceipt approvals;
  approvals.outstanding_approvals.push_back(Json::object());
  JobRunProgress waiting = progress_with(approvals, {});
  RoundStep refused = close_on_done(waiting, done);
  ASSERT_TRUE(std::holds_alternative<RunFailure>(refused));
  EXPECT_EQ(std::get<RunFailure>(refused).message, kUnfinishedBusinessCloseError);

  records::RenderCheckReceipt render;
  render.status = "failed";
  render.label = "vite preview";
  render.ecosystem = "vite";
  render.cwd = ".";
  render.preview_command = "npm run preview";
  render.load_phase = "spawn_failed";
  render.summary = "Automatic render check failed.";
  render.detail = "no npm";
  const Json failed_render = records::to_json_value(render);
  JobRunProgress failing = progress_with(std::nullopt, {failed_render});
  EXPECT_TRUE(std::holds_alternative<NextRound>(close_on_done(failing, done)));
  EXPECT_TRUE(failing.session.verification_close_challenge_issued);
  EXPECT_TRUE(std::holds_alternative<JobReleaseRecord>(close_on_done(failing, done)));

  const Json failed_other = {{"kind", "lint"}, {"status", "failed"}};
  JobRunProgress other = progress_with(std::nullopt, {failed_other});
  EXPECT_TRUE(std::holds_alternative<JobReleaseRecord>(close_on_done(other, done)));
}

TEST(RoundRulesTest, BlockedCarriesItsBlockerOrItsSummary) {
  const JobRunProgress progress = progress_with(std::nullopt, {});
  RoundStep blank = close_on_blocked(progress, WakeDecision{"blocked", {}, "Need a key", std::nullopt, "   "});
  ASSERT_TRUE(std::holds_alternative<JobReleaseRecord>(blank));
  EXPECT_EQ(std::get<JobReleaseRecord>(blank).status, JobReleaseStatus::kBlocked);
  EXPECT_EQ(std::get<JobReleaseRecord>(blank).blocker, "Need a key");
  RoundStep given = close_on_blocked(progress, WakeDecision{"blocked", {}, "Stuck", std::nullopt, " the API key "});
  EXPECT_EQ(std::get<JobReleaseRecord>(given).blocker, " the API key ");
}

}  // namespace
}  // namespace quorvex::orchestrator::run

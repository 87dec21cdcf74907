#include "orchestrator/driver/coding_handoffs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"

namespace quorvex::orchestrator {
namespace {

using Handoffs = std::vector<PendingHandoff>;

TEST(CodingHandoffsTest, HandoffsOfAnActionThatSendsWork) {
  const Handoffs two = {{"a", "x"}, {"b", "y"}};
  EXPECT_EQ(handoffs_of_action({"message", two}), two);
  EXPECT_EQ(handoffs_of_action({"parallel_message", two}), two);
  for (const char* action : {"Message", "done", "blocked", " message"}) {
    EXPECT_EQ(handoffs_of_action({action, two}), std::nullopt) << action;
  }
  EXPECT_EQ(handoffs_of_action({"parallel_message", {}}), std::nullopt);
}

TEST(CodingHandoffsTest, JoinsHandoffTexts) {
  EXPECT_EQ(join_handoff_texts({}), "");
  EXPECT_EQ(join_handoff_texts({{"b", "  only one  "}}), "only one");
  EXPECT_EQ(join_handoff_texts({{"a", " x "}, {" B ", " y "}, {"c", "z"}}),
            "CodingAgentA:\nx\n\nCodingAgentB:\ny\n\nCodingAgentA:\nz");
}

TEST(CodingHandoffsTest, CollapsesToOneHandoffForSlotA) {
  struct Case {
    Handoffs given;
    Handoffs expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"b", "x"}, {"b", "y"}}, {{"a", "x"}}},
      {{{"b", "x"}, {"A", "y"}, {"a", "z"}}, {{"A", "y"}}},
      {{{"c", "x"}}, {{"c", "x"}}},
      {{{" B ", "x"}, {"", "y"}}, {{"", "y"}}},
  };
  for (const Case& c : cases) {
    Handoffs handoffs = c.given;
    collapse_handoffs_to_slot_a(handoffs);
    EXPECT_EQ(handoffs, c.expected);
  }
}

TEST(CodingHandoffsTest, PrependsTheIssuesToResolveFirst) {
  Handoffs handoffs = {{"a", " build the nav "}, {"b", "style it"}};
  const Handoffs before = handoffs;
  prepend_resolve_first_notice(handoffs, {"  ", "", "\t"});
  EXPECT_EQ(handoffs, before);

  prepend_resolve_first_notice(handoffs, {"  broken nav ", " ", "two visual languages"});
  const std::string notice =
      "YOU MUST RESOLVE THIS FIRST:\n- broken nav\n- two visual languages\n\nThen continue with the already-chosen "
      "next step:\n";
  EXPECT_EQ(handoffs, (Handoffs{{"a", notice + "build the nav"}, {"b", notice + "style it"}}));
}

TurnReceipt receipt_with(std::vector<Json> verification, std::optional<std::string> revision = std::nullopt) {
  TurnReceipt receipt;
  receipt.verification_receipts = std::move(verification);
  receipt.workspace_revision = std::move(revision);
  return receipt;
}

OrchestratorSession session_with_close_state() {
  OrchestratorSession session;
  session.coding_thread_id = "thread-a";
  session.latest_current_versions_content = "old content";
  session.current_versions_deposit = tools::read_current_versions_deposit(Json{{"entries", Json::array()}});
  session.latest_verification_receipts = {Json{{"old", true}}};
  session.verification_close_challenge_issued = true;
  session.quality_gate_iteration_focus = {"focus"};
  session.quality_gate_redirect_issued = true;
  session.quality_gate_run_count = 2;
  session.ui_chassis_dispatched = true;
  session.latest_turn_receipt = receipt_with({}, "old");
  return session;
}

TEST(CodingHandoffsTest, RecordsParallelRepliesWithTheFirstDepositObject) {
  OrchestratorSession session = session_with_close_state();
  const Json stored = {{"entries", Json::array()},
                       {"blocks", {{{"path", "a.md"}, {"completeFile", true}, {"content", "A"}}}}};
  const auto deposit = tools::read_current_versions_deposit(stored);
  std::vector<CodingReply> replies(2);
  replies[0] = {receipt_with({Json{{"first", 1}}}, "r1"), "did a", std::nullopt, deposit, " A "};
  replies[1] = {receipt_with({Json{{"second", 2}}}, "r2"), "did b", "ignored content", std::nullopt, "b"};
  record_parallel_coding_replies(session, std::move(replies));

  ASSERT_EQ(session.turns.size(), 2U);
  EXPECT_EQ(session.turns[0], (OrchestratorTurn{"assistant", "did a", "a"}));
  EXPECT_EQ(session.turns[1], (OrchestratorTurn{"assistant", "did b", "b"}));
  EXPECT_EQ(tools::write_current_versions_deposit(session.current_versions_deposit), stored);
  EXPECT_EQ(session.latest_current_versions_content, tools::render_current_versions_text(*deposit).value_or(""));
  EXPECT_EQ(session.latest_verification_receipts, (std::vector<Json>{Json{{"first", 1}}, Json{{"second", 2}}}));
  ASSERT_TRUE(session.latest_turn_receipt.has_value());
  EXPECT_EQ(session.latest_turn_receipt->workspace_revision, "r2");
  EXPECT_FALSE(session.verification_close_challenge_issued);
  EXPECT_TRUE(session.quality_gate_iteration_focus.empty());
  EXPECT_FALSE(session.quality_gate_redirect_issued);
  EXPECT_EQ(session.quality_gate_run_count, 2U);
  EXPECT_TRUE(session.ui_chassis_dispatched);
  EXPECT_EQ(session.coding_thread_id, "thread-a");
}

TEST(CodingHandoffsTest, RecordsParallelRepliesWithTheLastNonBlankContent) {
  OrchestratorSession session = session_with_close_state();
  const auto held_deposit = session.current_versions_deposit;
  std::vector<CodingReply> replies(2);
  replies[0] = {receipt_with({}), "one", "  first content ", std::nullopt, ""};
  replies[1] = {receipt_with({}), "two", "   ", std::nullopt, "  "};
  record_parallel_coding_replies(session, std::move(replies));
  EXPECT_EQ(session.latest_current_versions_content, "  first content ");
  EXPECT_EQ(session.current_versions_deposit, held_deposit);
  EXPECT_EQ(session.turns[0].slot, std::nullopt);
  EXPECT_EQ(session.turns[1].slot, std::nullopt);
  EXPECT_TRUE(session.latest_verification_receipts.empty());
}

TEST(CodingHandoffsTest, NoRepliesResetOnlyTheCloseAttemptState) {
  OrchestratorSession session = session_with_close_state();
  OrchestratorSession expected = session;
  expected.latest_verification_receipts.clear();
  expected.verification_close_challenge_issued = false;
  expected.quality_gate_iteration_focus.clear();
  expected.quality_gate_redirect_issued = false;
  record_parallel_coding_replies(session, {});
  EXPECT_EQ(session, expected);
}

}  // namespace
}  // namespace quorvex::orchestrator

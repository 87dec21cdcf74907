#include "orchestrator/records/session_record.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "orchestrator/records/read_error.h"

namespace quorvex::orchestrator {
namespace {

quorvex::records::CurrentVersionsDeposit deposit_with(const std::string& path, const std::string& body) {
  quorvex::records::CurrentVersionsDeposit deposit;
  tools::upsert_current_versions_entries(
      deposit, {tools::read_deposit_block(Json{{"path", path}, {"completeFile", true}, {"content", body}})});
  return deposit;
}

TEST(RoduzazedSessionRecord, TheDefaultSessionAndItsWrittenForm) {
  auto session = read_session_json(R"({"turns": []})");
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(*session, OrchestratorSession{});
  EXPECT_EQ(*write_session_json(*session),
            "{\n"
            "  \"turns\": [],\n"
            "  \"codingThreadId\": null,\n"
            "  \"latestTurnReceipt\": null,\n"
            "  \"latestCurrentVersionsContent\": \"\",\n"
            "  \"latestVerificationReceipts\": [],\n"
            "  \"verificationCloseChallengeIssued\": false,\n"
            "  \"qualityGateIterationFocus\": [],\n"
            "  \"qualityGateRedirectIssued\": false,\n"
            "  \"qualityGateRunCount\": 0,\n"
            "  \"uiChassisDispatched\": false\n"
            "}");
}

TEST(RoduzazedSessionRecord, AFullSessionReadsBackEqual) {
  OrchestratorSession session;
  push_user_turn(session, "do it", " B ");
  push_user_turn(session, "and this", "   ");
  push_user_turn(session, "and that", std::nullopt);
  session.coding_thread_id = "ta";
  session.coding_thread_id_b = "tb";
  session.latest_turn_receipt = TurnReceipt{};
  session.current_versions_deposit = deposit_with("a.txt", "x");
  session.quality_gate_iteration_focus = {"focus"};
  session.quality_gate_run_count = 4294967295u;
  session.ui_chassis_dispatched = true;
  EXPECT_EQ(session.turns[0].slot, "b");
  EXPECT_FALSE(session.turns[1].slot.has_value());
  EXPECT_FALSE(session.turns[2].slot.has_value());
  const std::string text = *write_session_json(session);
  EXPECT_NE(text.find("    {\n      \"role\": \"user\",\n      \"content\": \"and this\"\n    }"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"codingThreadIdB\": \"tb\",\n  \"latestTurnReceipt\": {"), std::string::npos) << text;
  auto back = read_session_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, session);
}

TEST(RoduzazedSessionRecord, AStoredDepositKeepsItsBytesAndOneThatIsNoObjectReadsAsNone) {
  const std::string kept =
      R"({"turns":[],"currentVersionsDeposit":{"entries":[{"path":"/a.txt","odd":1}],"note":"x","paths":["a.txt"]}})";
  auto session = read_session_json(kept);
  ASSERT_TRUE(session.ok()) << session.error();
  ASSERT_TRUE(session->current_versions_deposit.has_value());
  const Json written = Json::parse(*write_session_json(*session));
  EXPECT_EQ(written["currentVersionsDeposit"], Json::parse(kept)["currentVersionsDeposit"]);
  for (const char* text : {R"({"turns": [], "currentVersionsDeposit": []})", R"({"turns": [], "currentVersionsDeposit": "x"})"}) {
    auto odd = read_session_json(text);
    ASSERT_TRUE(odd.ok()) << odd.error();
    EXPECT_EQ(odd->current_versions_deposit, std::nullopt) << text;
    EXPECT_EQ(write_session_json(*odd)->find("currentVersionsDeposit"), std::string::npos) << text;
  }
}

TEST(RoduzazedSessionRecord, ReadingRules) {
  struct Case {
    const char* text;
    std::string error;
  } cases[] = {
      {"{}", "missing field `turns`"},
      {R"({"turns": [{"content": "x"}]})", "missing field `role`"},
      {R"({"turns": [{"role": "user"}]})", "missing field `content`"},
      {R"({"turns": [], "qualityGateRunCount": 4294967295})", "<ok>"},
      {R"({"turns": [], "qualityGateRunCount": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"turns": [], "qualityGateRunCount": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"turns": [], "qualityGateRunCount": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"turns": [], "qualityGateRunCount": 1e2})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"turns": [], "codingThreadId": null, "codingThreadIdB": null, "latestTurnReceipt": null,
          "currentVersionsDeposit": null})",
       "<ok>"},
      {R"({"turns": [], "latestCurrentVersionsContent": null})", "invalid type: null, expected a string"},
      {R"({"turns": [], "uiChassisDispatched": null})", "invalid type: null, expected a boolean"},
      {R"({"turns": [], "turns": []})", "duplicate field `turns`"},
      {R"({"turns": [], "CodingThreadId": 5, "latestTurnReceipt": {"activeResources": null}})",
       "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_session_json(c.text));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

OrchestratorSession session_with_flags() {
  OrchestratorSession session;
  session.current_versions_deposit = deposit_with("old.txt", "old");
  session.latest_current_versions_content = "old text";
  session.latest_verification_receipts = {Json("stale")};
  session.verification_close_challenge_issued = true;
  session.quality_gate_iteration_focus = {"f"};
  session.quality_gate_redirect_issued = true;
  session.quality_gate_run_count = 3;
  session.ui_chassis_dispatched = true;
  return session;
}

TEST(RoduzazedSessionRecord, AbsorbingAReceipt) {
  TurnReceipt receipt;
  receipt.verification_receipts = {Json{{"kind", "automatic_build_check"}, {"status", "failed"}}};
  const quorvex::records::CurrentVersionsDeposit fresh = deposit_with("new.txt", "new");
  using Deposit = std::optional<quorvex::records::CurrentVersionsDeposit>;

  struct Case {
    const char* name;
    std::optional<std::string> content;
    Deposit deposit;
    Deposit expected_deposit;
    std::string expected_content;
  } cases[] = {
      {"a deposit", "ignored", fresh, fresh, tools::render_current_versions_text(fresh).value_or("")},
      {"content only", "new text", std::nullopt, deposit_with("old.txt", "old"), "new text"},
      {"neither", std::nullopt, std::nullopt, deposit_with("old.txt", "old"), "old text"},
  };
  for (const auto& c : cases) {
    OrchestratorSession session = session_with_flags();
    absorb_turn_receipt(session, receipt, c.content, c.deposit);
    EXPECT_EQ(session.current_versions_deposit, c.expected_deposit) << c.name;
    EXPECT_EQ(session.latest_current_versions_content, c.expected_content) << c.name;
    EXPECT_EQ(session.latest_verification_receipts, receipt.verification_receipts) << c.name;
    EXPECT_FALSE(session.verification_close_challenge_issued) << c.name;
    EXPECT_TRUE(session.quality_gate_iteration_focus.empty()) << c.name;
    EXPECT_FALSE(session.quality_gate_redirect_issued) << c.name;
    EXPECT_EQ(session.quality_gate_run_count, 3u) << c.name;
    EXPECT_TRUE(session.ui_chassis_dispatched) << c.name;
    EXPECT_FALSE(session.latest_turn_receipt.has_value()) << c.name;  // the caller's to set
  }
  EXPECT_FALSE(cases[0].expected_content.empty());
}

TEST(RoduzazedSessionRecord, RecordingACodingReply) {
  OrchestratorSession session = session_with_flags();
  TurnReceipt receipt;
  receipt.workspace_revision = "r1";
  record_coding_reply(session, "done", receipt, "content", std::nullopt, " A");
  ASSERT_EQ(session.turns.size(), 1u);
  EXPECT_EQ(session.turns[0], (OrchestratorTurn{"assistant", "done", "a"}));
  EXPECT_EQ(session.latest_turn_receipt, receipt);
  EXPECT_EQ(session.latest_current_versions_content, "content");
  EXPECT_TRUE(session.latest_verification_receipts.empty());
  EXPECT_FALSE(session.verification_close_challenge_issued);
}

TEST(RoduzazedSessionRecord, RefreshingTheDepositRendersItsText) {
  OrchestratorSession session;
  EXPECT_TRUE(refresh_session_current_versions(
      session, {Json{{"path", "b.txt"}, {"completeFile", true}, {"content", "body"}}}, std::nullopt, false));
  ASSERT_TRUE(session.current_versions_deposit.has_value());
  EXPECT_EQ(session.latest_current_versions_content,
            tools::render_current_versions_text(*session.current_versions_deposit).value_or("<none>"));
  EXPECT_NE(session.latest_current_versions_content.find("body"), std::string::npos);
  EXPECT_FALSE(refresh_session_current_versions(session, {}, std::nullopt, false));
}

}  // namespace
}  // namespace quorvex::orchestrator

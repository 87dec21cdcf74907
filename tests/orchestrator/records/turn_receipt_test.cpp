#include "orchestrator/records/turn_receipt.h"

#include <gtest/gtest.h>

#include <string>

#include "orchestrator/records/read_error.h"

namespace quorvex::orchestrator {
namespace {

TEST(TurnReceiptRecord, AnEmptyObjectAndItsWrittenForm) {
  auto receipt = read_turn_receipt_json("{}");
  ASSERT_TRUE(receipt.ok()) << receipt.error();
  EXPECT_EQ(*receipt, TurnReceipt{});
  EXPECT_EQ(*write_turn_receipt_json(*receipt),
            "{\n"
            "  \"workspaceRevision\": null,\n"
            "  \"mutationReceipts\": [],\n"
            "  \"verificationReceipts\": [],\n"
            "  \"activeResources\": [],\n"
            "  \"blockedHumanInput\": null,\n"
            "  \"outstandingApprovals\": []\n"
            "}");
}

TEST(TurnReceiptRecord, UsageAndTheStepBudgetFlagComeLast) {
  TurnReceipt receipt;
  receipt.workspace_revision = "r7";
  receipt.verification_receipts = {Json{{"status", "failed"}, {"kind", "automatic_build_check"}}};
  receipt.usage = llm::LlmUsage{1, 2, 3, 0, 0.25};
  receipt.step_budget_exhausted = true;
  const std::string text = *write_turn_receipt_json(receipt);
  EXPECT_EQ(text,
            "{\n"
            "  \"workspaceRevision\": \"r7\",\n"
            "  \"mutationReceipts\": [],\n"
            "  \"verificationReceipts\": [\n"
            "    {\n"
            "      \"kind\": \"automatic_build_check\",\n"
            "      \"status\": \"failed\"\n"
            "    }\n"
            "  ],\n"
            "  \"activeResources\": [],\n"
            "  \"blockedHumanInput\": null,\n"
            "  \"outstandingApprovals\": [],\n"
            "  \"usage\": {\n"
            "    \"promptTokens\": 1,\n"
            "    \"completionTokens\": 2,\n"
            "    \"totalTokens\": 3,\n"
            "    \"cachedTokens\": 0,\n"
            "    \"cost\": 0.25\n"
            "  },\n"
            "  \"stepBudgetExhausted\": true\n"
            "}");
  auto back = read_turn_receipt_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, receipt);
  receipt.step_budget_exhausted = false;
  EXPECT_EQ(write_turn_receipt_json(receipt)->find("stepBudgetExhausted"), std::string::npos);
}

TEST(TurnReceiptRecord, ReadingRules) {
  struct Case {
    const char* text;
    std::string error;
  } cases[] = {
      {R"({"activeResources": null})", "invalid type: null, expected a sequence"},
      {R"({"mutationReceipts": null})", "invalid type: null, expected a sequence"},
      {R"({"stepBudgetExhausted": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"stepBudgetExhausted": null})", "invalid type: null, expected a boolean"},
      {R"({"usage": null, "blockedHumanInput": null, "workspaceRevision": null})", "<ok>"},
      {R"({"usage": {"promptTokens": 1}})", "missing field `completionTokens`"},
      {R"({"activeResources": [], "activeResources": []})", "duplicate field `activeResources`"},
      {R"({"ActiveResources": 5})", "<ok>"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_turn_receipt_json(c.text));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

TEST(TurnReceiptRecord, UnfinishedBusinessStopsAClose) {
  struct Case {
    const char* text;
    bool unfinished;
  } cases[] = {
      {"{}", false},
      {R"({"blockedHumanInput": null})", false},
      {R"({"blockedHumanInput": {}})", true},
      {R"({"blockedHumanInput": ""})", true},
      {R"({"activeResources": []})", false},
      {R"({"activeResources": [{"pid": 1}]})", true},
      {R"({"outstandingApprovals": ["a"]})", true},
      {R"({"mutationReceipts": [1], "verificationReceipts": [2]})", false},
  };
  for (const auto& c : cases) {
    auto receipt = read_turn_receipt_json(c.text);
    ASSERT_TRUE(receipt.ok()) << c.text;
    EXPECT_EQ(has_unfinished_business(*receipt), c.unfinished) << c.text;
    const auto refusal = close_refusal_for_receipt(*receipt);
    EXPECT_EQ(refusal.has_value(), c.unfinished) << c.text;
    if (refusal) {
      EXPECT_EQ(*refusal,
                "Roduzazed cannot close a job while the typed turn receipt contains live resources, blocked human "
                "input, or outstanding approvals.");
    }
  }
  EXPECT_FALSE(close_refusal_for_receipt(std::nullopt).has_value());  // no coding reply yet
}

}  // namespace
}  // namespace quorvex::orchestrator

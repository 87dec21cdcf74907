#include "peer/core/turn_receipt.h"

#include <gtest/gtest.h>

namespace quorvex::peer {
namespace {

TEST(TurnReceiptJson, SixMembersWithoutUsageAndFlagEightWithThem) {
  TurnReceipt receipt;
  EXPECT_EQ(to_json_text(turn_receipt_json(receipt)).value(),
            R"({"activeResources":[],"blockedHumanInput":null,"mutationReceipts":[],"outstandingApprovals":[],)"
            R"("verificationReceipts":[],"workspaceRevision":null})");

  receipt.workspace_revision = "r7";
  receipt.mutation_receipts = {Json{{"path", "a"}}, Json(2)};
  receipt.blocked_human_input = Json{{"q", "?"}};
  receipt.usage = llm::LlmUsage{1, 2, 3, 0, 0.5};
  receipt.step_budget_exhausted = true;
  const Json value = turn_receipt_json(receipt);
  EXPECT_EQ(value.size(), 8u);
  EXPECT_EQ(value["mutationReceipts"], Json::parse(R"([{"path":"a"},2])"));
  EXPECT_EQ(value["stepBudgetExhausted"], true);
  EXPECT_EQ(value["usage"].size(), 5u);
  EXPECT_EQ(value["workspaceRevision"], "r7");
}

}  // namespace
}  // namespace quorvex::peer

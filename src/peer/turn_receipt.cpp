#include "peer/turn_receipt.h"

namespace quorvex::peer {

Json turn_receipt_json(const TurnReceipt& receipt) {
  Json value = Json::object();
  value["workspaceRevision"] = receipt.workspace_revision ? Json(*receipt.workspace_revision) : Json(nullptr);
  value["mutationReceipts"] = Json(receipt.mutation_receipts);
  value["verificationReceipts"] = Json(receipt.verification_receipts);
  value["activeResources"] = Json(receipt.active_resources);
  value["blockedHumanInput"] = receipt.blocked_human_input.value_or(Json(nullptr));
  value["outstandingApprovals"] = Json(receipt.outstanding_approvals);
  if (receipt.usage) value["usage"] = llm::llm_usage_json(*receipt.usage);
  if (receipt.step_budget_exhausted) value["stepBudgetExhausted"] = true;
  return value;
}

}  // namespace quorvex::peer

#include "orchestrator/records/turn_receipt.h"

#include "orchestrator/records/usage_record.h"
#include "records/record_json.h"

namespace quorvex::orchestrator {

using records::RecordDescription;
using records::Tag;

const RecordDescription<TurnReceipt>& describe(Tag<TurnReceipt>) {
  using R = TurnReceipt;
  static const auto description = RecordDescription<R>("TurnReceipt")
                                      .optional("workspaceRevision", &R::workspace_revision)
                                      .defaulted("mutationReceipts", &R::mutation_receipts)
                                      .defaulted("verificationReceipts", &R::verification_receipts)
                                      .defaulted("activeResources", &R::active_resources)
                                      .optional("blockedHumanInput", &R::blocked_human_input)
                                      .defaulted("outstandingApprovals", &R::outstanding_approvals)
                                      .optional("usage", &R::usage)
                                      .omit_when_absent()
                                      .defaulted("stepBudgetExhausted", &R::step_budget_exhausted)
                                      .omit_when_empty();
  return description;
}

bool has_unfinished_business(const TurnReceipt& receipt) {
  return !receipt.active_resources.empty() || receipt.blocked_human_input.has_value() ||
         !receipt.outstanding_approvals.empty();
}

std::optional<std::string> close_refusal_for_receipt(const std::optional<TurnReceipt>& latest) {
  if (latest && has_unfinished_business(*latest)) return std::string(kUnfinishedBusinessCloseError);
  return std::nullopt;
}

Result<std::string> write_turn_receipt_json(const TurnReceipt& receipt) {
  return records::write_json_text(receipt, TextForm::kPretty);
}

Result<TurnReceipt> read_turn_receipt_json(std::string_view text) { return records::read_from_text<TurnReceipt>(text); }

}  // namespace quorvex::orchestrator

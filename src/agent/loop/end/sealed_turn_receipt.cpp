#include "agent/loop/end/sealed_turn_receipt.h"

namespace quorvex::host_turn {

const records::RecordDescription<SealedTurnReceipt>& describe(records::Tag<SealedTurnReceipt>) {
  using R = SealedTurnReceipt;
  static const auto description = records::RecordDescription<R>("SealedTurnReceipt")
                                      .required("mutationReceipts", &R::mutation_receipts)
                                      .required("verificationReceipts", &R::verification_receipts)
                                      .required("usage", &R::usage)
                                      .required("stepBudgetExhausted", &R::step_budget_exhausted);
  return description;
}

}  // namespace quorvex::host_turn

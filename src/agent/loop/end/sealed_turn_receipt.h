#pragma once
// The receipt of a completed turn, which its seal carries under `turnReceipt` and its starter gets
// back: the files its tool calls wrote, the receipts of its automatic build and render checks (none
// when the checks were off or nothing was written), its usage over every request and whether its
// step budget ran out.
//
//   {"mutationReceipts": [{kind, path}, ...], "verificationReceipts": [receipt, ...],
//    "usage": {prompt_tokens, ...}, "stepBudgetExhausted": bool}

#include <vector>

#include "agent/core/round/written_paths.h"
#include "agent/side_calls/verification_receipt.h"
#include "agent/turn/snapshot/snake_case_usage.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::host_turn {

struct SealedTurnReceipt {
  std::vector<tools::WrittenPath> mutation_receipts;
  std::vector<gates::VerificationReceipt> verification_receipts;
  turn::SnakeCaseUsage usage;  // the turn's usage over every request, in the provider's spelling
  bool step_budget_exhausted = false;
};
const records::RecordDescription<SealedTurnReceipt>& describe(records::Tag<SealedTurnReceipt>);

}  // namespace quorvex::host_turn

#include "records/turn_policy.h"

#include "support/text.h"

namespace quorvex::records {

TurnPolicy window_turn_policy() { return TurnPolicy{}; }

TurnPolicy orchestrated_window_turn_policy() {
  TurnPolicy policy;
  policy.driver = TurnDriver::kOrchestrator;
  policy.edit_approvals = ApprovalAsker::kOrchestrator;
  policy.build_check = true;
  return policy;
}

TurnPolicy orchestrator_turn_policy(std::string_view coding_slot) {
  TurnPolicy policy;
  policy.origin = TurnOrigin::kOrchestrator;
  policy.driver = TurnDriver::kOrchestrator;
  policy.edit_approvals = ApprovalAsker::kOrchestrator;
  policy.questions = ApprovalAsker::kOrchestrator;
  policy.build_check = true;
  std::string slot = ascii_lower(trimmed(coding_slot));
  if (!slot.empty()) policy.coding_slot = std::move(slot);
  return policy;
}

TurnPolicy remote_turn_policy(TurnOrigin origin) {
  TurnPolicy policy;
  policy.origin = origin;
  return policy;
}

const char* turn_mode_name(const TurnPolicy& policy) {
  return policy.driver == TurnDriver::kOrchestrator ? "roduzazed" : "human";
}

}  // namespace quorvex::records

#pragma once
// The receipt of one coding turn, as the peer server hands it back under "turnReceipt".

#include <optional>
#include <string>
#include <vector>

#include "llm/llm_usage.h"
#include "support/json.h"

namespace quorvex::peer {

struct TurnReceipt {
  std::optional<std::string> workspace_revision;  // written as null when absent
  std::vector<Json> mutation_receipts;
  std::vector<Json> verification_receipts;
  std::vector<Json> active_resources;
  std::optional<Json> blocked_human_input;  // written as null when absent
  std::vector<Json> outstanding_approvals;
  std::optional<llm::LlmUsage> usage;  // no member when absent
  bool step_budget_exhausted = false;  // a member only when true
};

// The receipt as an in-memory value; its keys come out in byte order.
Json turn_receipt_json(const TurnReceipt& receipt);

}  // namespace quorvex::peer

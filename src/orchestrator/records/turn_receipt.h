#pragma once
// The typed receipt of one coding turn the Roduzazed drove: the free JSON the host chat turn left
// behind, kept as it came. The job looks at it only to refuse a close while it shows unfinished
// business and to warn about a turn whose step budget ran out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator {

struct TurnReceipt {
  std::optional<std::string> workspace_revision;  // written as null when none
  std::vector<Json> mutation_receipts;
  std::vector<Json> verification_receipts;
  std::vector<Json> active_resources;
  std::optional<Json> blocked_human_input;  // a JSON null reads as none; written as null when none
  std::vector<Json> outstanding_approvals;
  std::optional<llm::LlmUsage> usage;  // left out when none
  bool step_budget_exhausted = false;  // written only when true
  bool operator==(const TurnReceipt&) const = default;
};

const records::RecordDescription<TurnReceipt>& describe(records::Tag<TurnReceipt>);

// Live resources, a blocked human input or outstanding approvals.
bool has_unfinished_business(const TurnReceipt& receipt);

inline constexpr std::string_view kUnfinishedBusinessCloseError =
    "Roduzazed cannot close a job while the typed turn receipt contains live resources, blocked human input, "
    "or outstanding approvals.";

// The close rule's receipt check: none when the job may go on to close (no receipt yet, or one without
// unfinished business), else the error that ends the run.
std::optional<std::string> close_refusal_for_receipt(const std::optional<TurnReceipt>& latest);

Result<std::string> write_turn_receipt_json(const TurnReceipt& receipt);
Result<TurnReceipt> read_turn_receipt_json(std::string_view text);

}  // namespace quorvex::orchestrator

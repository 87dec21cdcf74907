#pragma once
// One proxy turn of a Lite job: the Roduzazed, in the user's seat, reads the standing and the chat as
// it stands and either writes the next instruction for the chat's coding agent or declares the
// outcome delivered. A delivery stands only when the receipt file exists; otherwise the turn asks
// the coding agent to write the receipt.

#include <optional>
#include <string>
#include <string_view>

#include "llm/llm_usage.h"
#include "orchestrator/lite/lite_side_calls.h"
#include "orchestrator/lite/lite_standing.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

inline constexpr double kProxyTemperature = 0.35;
inline constexpr std::string_view kDefaultDeliveredSummary = "Outcome Intent delivered.";

struct LiteProxyDecision {
  std::string instruction;                       // empty when a delivery stands
  std::optional<std::string> delivered_summary;  // a delivery that stands
  llm::LlmUsage usage;
};

// The instruction to write the receipt at the path, covering what it must contain (both trimmed).
std::string receipt_instruction(std::string_view receipt_path, std::string_view receipt_must_contain);

// Reloads the chat's thread, asks the ASSISTANT (a "lite_proxy" wake) and reads its decision; the
// caller adds the decision's usage to the standing. The error is the call's error text.
runtime::Task<Result<LiteProxyDecision>> run_lite_proxy_turn(LiteCallScope scope,
                                                             LiteStanding standing);

}  // namespace quorvex::orchestrator::lite

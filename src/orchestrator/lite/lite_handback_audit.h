#pragma once
// The cold audit of a Lite job's handback: when the ASSISTANT declares the outcome delivered and the
// receipt exists, a second model that did not drive the job looks at the receipt and what the run
// changed on disk against the minted terms, and its verdict decides whether the job hands back,
// stamps gaps or a wall on the receipt first, or makes one more move. It runs once per job.

#include <cstddef>
#include <string>
#include <string_view>

#include "orchestrator/lite/lite_handback_terms.h"
#include "orchestrator/lite/lite_side_calls.h"
#include "orchestrator/lite/lite_standing.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kHandbackToolName = "roduzazed_lite_handback";
inline constexpr double kHandbackTemperature = 0.2;
// How many changed paths the audit is shown (the receipt folder is never among them).
inline constexpr std::size_t kAuditChangedPathLimit = 30;

// The audit's system message.
std::string_view lite_audit_system_text();

// Sets the job's live actor to "lite_handback" and refreshes its disk pulse, then audits (a
// "lite_handback" wake) and marks the standing handback checked. The audit's usage is not added to
// the standing. The error is the call's error text.
runtime::Task<Result<HandbackOutcome>> run_lite_handback_audit(LiteCallScope scope, LiteStanding& standing,
                                                               std::string delivered_summary);

}  // namespace quorvex::orchestrator::lite

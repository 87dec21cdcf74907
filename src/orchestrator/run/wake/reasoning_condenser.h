#pragma once
// The reasoning bail-out condenser: when a wake's reasoning ran away, one structured side call to
// the job's provider boils the abandoned reasoning down to what it decided and the next move. Best
// effort: missing settings, a stopped job, a provider error, an empty answer or the deadline all
// give nothing, and nothing of the call is recorded.
//
//   std::optional<CondensedReasoning> condensed =
//       co_await condense_wake_reasoning(reasoning, settings, thread_id, halt, access.provider);

#include <chrono>
#include <optional>
#include <string>

#include "agent/side_call_context/side_call_context.h"
#include "llm/provider_settings.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::run {

inline constexpr std::chrono::milliseconds kCondenserDeadline{12'000};
inline constexpr std::string_view kCondenserTag = "roduzazed-reasoning-bailout";
inline constexpr std::string_view kCondenserToolName = "roduzazed_reasoning_bailout";

// Both trimmed; at least one is not empty.
struct CondensedReasoning {
  std::string decisions;
  std::string next_move;
};

// One request at most, no retry; the reasoning is sent as it is.
runtime::Task<std::optional<CondensedReasoning>> condense_wake_reasoning(
    std::string reasoning, llm::RoduzazedLlmSettings settings, std::string thread_id, runtime::CancellationToken halt,
    tools::ProviderAccess provider, std::chrono::milliseconds deadline = kCondenserDeadline);

}  // namespace quorvex::orchestrator::run

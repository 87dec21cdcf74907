#pragma once
// The two steps through which the Roduzazed run loop awaits a wake: one runs a wake turn and
// collects the model-call traces it records, the other stands for a wake with nothing to do.
// They are generic over the wake turn, so the run loop plugs in its own.
//
//   auto [outcome, traces] = co_await run_wake_pipeline_arm<WakeOutcome, ModelCallTrace>(
//       std::move(job_context), orchestrator_wake_turn);

#include <utility>
#include <vector>

#include "runtime/runtime.h"

namespace quorvex::orchestrator::run {

template <class Outcome, class Trace>
struct WakeArmResult {
  Outcome outcome;
  std::vector<Trace> traces;
};

// Runs `wake_turn(context, traces)`, which records each model call it makes in `traces`, then
// releases the context and resolves to the outcome with the filled list.
template <class Outcome, class Trace, class Context, class WakeTurn>
runtime::Task<WakeArmResult<Outcome, Trace>> run_wake_pipeline_arm(Context context, WakeTurn wake_turn) {
  WakeArmResult<Outcome, Trace> result;
  auto turn = wake_turn(context, result.traces);
  result.outcome = co_await std::move(turn);
  { [[maybe_unused]] Context released = std::move(context); }
  co_return result;
}

// An outcome with empty texts and lists and absent optional parts, and no traces; no model call.
template <class Outcome, class Trace>
runtime::Task<WakeArmResult<Outcome, Trace>> idle_wake_pipeline_arm() {
  co_return WakeArmResult<Outcome, Trace>{};
}

}  // namespace quorvex::orchestrator::run

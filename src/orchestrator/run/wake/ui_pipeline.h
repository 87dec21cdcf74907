#pragma once
// The lookahead wake of a dispatch round: the same wake turn, run beside a coding send in flight,
// whose wake records go to a list of its own instead of the controller. The run loop files that
// list once the coding send and the wake have both ended.
//
//   PipelinedWake done = co_await run_pipelined_wake(std::move(inputs));  // inputs.record_wake unused
//   for (auto& record : done.records) controller.record_orchestrator_wake(std::move(record));

#include <vector>

#include "orchestrator/run/wake/wake_turn.h"

namespace quorvex::orchestrator::run {

struct PipelinedWake {
  Result<WakeDecision> result;
  std::vector<orchestrator::table::WakeRecord> records;  // in the order the wake made them
};

runtime::Task<PipelinedWake> run_pipelined_wake(WakeTurnInputs inputs);

}  // namespace quorvex::orchestrator::run

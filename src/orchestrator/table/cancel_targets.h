#pragma once
// The `targets` list the host controller sends with the host-turn kill event when it cancels or
// pauses jobs.

#include <vector>

#include "orchestrator/table/orchestrator_host_controller.h"
#include "support/json.h"

namespace quorvex::orchestrator::table {

// Per stopped job {"jobId", "threadId" (null without one), "runOwner", "reason": "cancel"}, in order.
std::vector<Json> build_cancel_targets(const std::vector<OrchestratorJobEntry>& stopped);

}  // namespace quorvex::orchestrator::table

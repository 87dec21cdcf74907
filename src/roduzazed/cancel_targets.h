#pragma once
// The `targets` list the host controller sends with the host-turn kill event when it cancels or
// pauses jobs.

#include <vector>

#include "roduzazed/roduzazed_host_controller.h"
#include "support/json.h"

namespace quorvex::roduzazed {

// Per stopped job {"jobId", "threadId" (null without one), "runOwner", "reason": "cancel"}, in order.
std::vector<Json> build_cancel_targets(const std::vector<RoduzazedJobEntry>& stopped);

}  // namespace quorvex::roduzazed

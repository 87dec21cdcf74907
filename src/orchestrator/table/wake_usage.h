#pragma once
// A job's usage summed over its wakes: the wakes still running do not count; each token count and
// the wake count saturate at 4294967295, the cost is a plain sum.

#include <string_view>
#include <vector>

#include "orchestrator/table/job_snapshot_entry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/wake_record.h"

namespace quorvex::orchestrator::table {

OrchestratorJobUsage total_wake_usage(const std::vector<WakeRecord>& wakes);

// The same for a job's wakes in the controller, summed where they are kept (nothing is copied, so
// a snapshot costs no more as the job's wakes grow); zero for an unknown job.
OrchestratorJobUsage orchestrator_job_wake_usage(OrchestratorHostController& controller, std::string_view job_id);

}  // namespace quorvex::orchestrator::table

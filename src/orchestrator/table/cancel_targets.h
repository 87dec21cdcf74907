#pragma once
// The `targets` list the host controller sends with the host-turn kill event when it cancels or
// pauses jobs.

#include <vector>

#include "orchestrator/table/job_table_lists.h"
#include "records/job_kill_target.h"

namespace quorvex::orchestrator::table {

// Per stopped job its target, cancelled, in order: its id, thread (none when it has none) and run owner.
std::vector<records::JobKillTarget> build_cancel_targets(const std::vector<JobCancelTarget>& stopped);

}  // namespace quorvex::orchestrator::table

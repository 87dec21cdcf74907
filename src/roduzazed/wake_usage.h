#pragma once
// A job's usage summed over its wakes: the wakes still running do not count; each token count and
// the wake count saturate at 4294967295, the cost is a plain sum.

#include <string_view>
#include <vector>

#include "roduzazed/job_snapshot_entry.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "roduzazed/wake_record.h"

namespace quorvex::roduzazed {

RoduzazedJobUsage total_wake_usage(const std::vector<WakeRecord>& wakes);

// The same for a job's wakes in the controller, summed where they are kept (nothing is copied, so
// a snapshot costs no more as the job's wakes grow); zero for an unknown job.
RoduzazedJobUsage roduzazed_job_wake_usage(RoduzazedHostController& controller, std::string_view job_id);

}  // namespace quorvex::roduzazed

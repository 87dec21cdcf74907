#pragma once
// A job's usage summed over its wakes: the wakes still running do not count; each token count and
// the wake count saturate at 4294967295, the cost is a plain sum.

#include <vector>

#include "roduzazed/job_snapshot_entry.h"
#include "roduzazed/wake_record.h"

namespace quorvex::roduzazed {

RoduzazedJobUsage total_wake_usage(const std::vector<WakeRecord>& wakes);

}  // namespace quorvex::roduzazed

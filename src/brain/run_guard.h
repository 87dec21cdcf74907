#pragma once
// The active-run guard: threads bound to a running Roduzazed job are never deleted,
// archived or restored until the job is paused.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::brain {

// Fails with "Pause the run before <action> it." at the first thread whose stored
// `roduzazedJobId` (trimmed) is in `running_job_ids` (exact comparison). With an empty
// running set nothing is read. A database error while reading a thread ends the check.
Status check_threads_not_running(sqlite::Connection& connection, const std::vector<std::string>& thread_ids,
                                 const std::set<std::string>& running_job_ids, std::string_view action);

}  // namespace quorvex::brain

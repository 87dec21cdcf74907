#pragma once
// The two coding threads a fresh Roduzazed job is seated on: created in the project folder's
// workspace brain store (on the blocking pool) and bound to the folder in the chat lanes.

#include <string>
#include <utility>

#include "orchestrator/host/roduzazed_host_services.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::jobs {

struct SeatedJobThreads {
  std::string thread_a;
  std::string thread_b;
};

// Fails with "Roduzazed seating requires a project folder.", the brain store's error or the chat
// lanes' binding error.
runtime::Task<Result<SeatedJobThreads>> seat_roduzazed_coding_threads(const host::RoduzazedHostServices& services,
                                                                      std::string project_folder);

}  // namespace quorvex::orchestrator::jobs

#pragma once
// The two coding threads a fresh Roduzazed job is seated on: created one after the other in the
// project folder's workspace brain store (on the blocking pool), A titled "Roduzazed" and B with the
// store's default title, then both bound to the folder in the chat lanes. Nothing is undone on a
// failure: threads made before it stay in the store, a binding made before it stays.

#include <string>
#include <utility>

#include "orchestrator/host/orchestrator_host_services.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::jobs {

struct SeatedJobThreads {
  std::string thread_a;
  std::string thread_b;
};

// Fails with "Roduzazed seating requires a project folder.", the brain store's error, "create_thread
// returned no id", "Roduzazed requires distinct seated coding threads." or the chat lanes' binding
// error.
runtime::Task<Result<SeatedJobThreads>> seat_orchestrator_coding_threads(const host::OrchestratorHostServices& services,
                                                                      std::string project_folder);

}  // namespace quorvex::orchestrator::jobs

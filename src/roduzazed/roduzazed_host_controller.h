#pragma once
// The desktop side of the Roduzazed: the table of jobs and their wake
// records. Poisoning of either lock is a fatal internal error naming it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::roduzazed {

// One job of the table (filled in by the job runner).
struct RoduzazedJobEntry {
  std::string job_id;
  std::string kind;    // "lite", ...
  std::string status;  // "running", "paused", ...
};

class RoduzazedHostController {
 public:
  RoduzazedHostController() = default;

  NamedMutex<std::map<std::string, RoduzazedJobEntry>> jobs{"roduzazed jobs lock"};
  NamedMutex<std::map<std::string, std::vector<Json>>> wakes{"roduzazed wakes lock"};

  // At an exit request: asks every running job to pause and waits a bounded
  // time for them to stop. Returns at once when no job runs.
  void pause_running_jobs_at_exit();
};

std::shared_ptr<RoduzazedHostController> new_roduzazed_host_controller();

}  // namespace quorvex::roduzazed

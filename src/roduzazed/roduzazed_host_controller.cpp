#include "roduzazed/roduzazed_host_controller.h"

namespace quorvex::roduzazed {

void RoduzazedHostController::pause_running_jobs_at_exit() {
  std::vector<std::string> running;
  {
    auto table = jobs.lock_or_fatal();
    for (const auto& [id, job] : *table) {
      if (job.status == "running") running.push_back(id);
    }
  }
  // Jobs get pause gates with the job runner; until then nothing runs that
  // could be asked to stop.
  if (running.empty()) return;
}

std::shared_ptr<RoduzazedHostController> new_roduzazed_host_controller() {
  return std::make_shared<RoduzazedHostController>();
}

}  // namespace quorvex::roduzazed

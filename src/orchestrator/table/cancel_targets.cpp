#include "orchestrator/table/cancel_targets.h"

namespace quorvex::orchestrator::table {

std::vector<Json> build_cancel_targets(const std::vector<OrchestratorJobEntry>& stopped) {
  std::vector<Json> targets;
  targets.reserve(stopped.size());
  for (const OrchestratorJobEntry& job : stopped) {
    targets.push_back(Json{{"jobId", job.job_id},
                           {"threadId", job.thread_id ? Json(*job.thread_id) : Json(nullptr)},
                           {"runOwner", job.run_owner},
                           {"reason", "cancel"}});
  }
  return targets;
}

}  // namespace quorvex::orchestrator::table

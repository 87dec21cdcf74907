#include "roduzazed/cancel_targets.h"

namespace quorvex::roduzazed {

std::vector<Json> build_cancel_targets(const std::vector<RoduzazedJobEntry>& stopped) {
  std::vector<Json> targets;
  targets.reserve(stopped.size());
  for (const RoduzazedJobEntry& job : stopped) {
    targets.push_back(Json{{"jobId", job.job_id},
                           {"threadId", job.thread_id ? Json(*job.thread_id) : Json(nullptr)},
                           {"runOwner", job.run_owner},
                           {"reason", "cancel"}});
  }
  return targets;
}

}  // namespace quorvex::roduzazed

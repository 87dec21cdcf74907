#include "orchestrator/table/cancel_targets.h"

namespace quorvex::orchestrator::table {

std::vector<records::JobKillTarget> build_cancel_targets(const std::vector<JobCancelTarget>& stopped) {
  std::vector<records::JobKillTarget> targets;
  targets.reserve(stopped.size());
  for (const JobCancelTarget& job : stopped) {
    targets.push_back(records::JobKillTarget{job.job_id, job.thread_id, job.run_owner, records::kJobKillCancel});
  }
  return targets;
}

}  // namespace quorvex::orchestrator::table

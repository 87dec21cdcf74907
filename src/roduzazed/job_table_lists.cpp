#include "roduzazed/job_table_lists.h"

namespace quorvex::roduzazed {

std::vector<JobCancelTarget> collect_job_cancel_targets(
    const std::vector<std::string>& job_ids, const std::map<std::string, RoduzazedJobEntry>& jobs) {
  std::vector<JobCancelTarget> out;
  for (const std::string& id : job_ids) {
    JobCancelTarget target{id, {}, std::nullopt, {}};
    if (auto it = jobs.find(id); it != jobs.end()) {
      target.run_owner = it->second.run_owner;
      target.thread_id = it->second.thread_id;
      target.kind = it->second.kind;
    }
    out.push_back(std::move(target));
  }
  return out;
}

std::vector<Json> host_turn_kill_targets_json(const std::vector<std::string>& job_ids,
                                              const std::map<std::string, RoduzazedJobEntry>& jobs) {
  std::vector<Json> out;
  for (const JobCancelTarget& target : collect_job_cancel_targets(job_ids, jobs)) {
    out.push_back(Json{{"jobId", target.job_id},
                       {"threadId", target.thread_id ? Json(*target.thread_id) : Json(nullptr)},
                       {"runOwner", target.run_owner}});
  }
  return out;
}

}  // namespace quorvex::roduzazed

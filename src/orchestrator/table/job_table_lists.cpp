#include "orchestrator/table/job_table_lists.h"

#include "support/text.h"

namespace quorvex::orchestrator::table {

std::vector<JobCancelTarget> collect_job_cancel_targets(
    const std::vector<std::string>& job_ids, const std::map<std::string, OrchestratorJobEntry>& jobs) {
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

std::vector<std::string> running_full_job_ids(const std::map<std::string, OrchestratorJobEntry>& jobs) {
  std::vector<std::string> ids;
  for (const auto& [key, job] : jobs) {
    if (job.status == "running" && trim_white_space(job.kind) != "lite") ids.push_back(job.job_id);
  }
  return ids;
}

}  // namespace quorvex::orchestrator::table

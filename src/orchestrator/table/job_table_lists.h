#pragma once
// Lists taken out of the Roduzazed job table while the caller holds its lock ("roduzazed jobs lock"):
// the jobs a cancel or pause names, and the full jobs that are running.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orchestrator/table/orchestrator_host_controller.h"

namespace quorvex::orchestrator::table {

// One entry per named id, in the order named; an id that is not in the table still gives one, with
// nothing known of it.
struct JobCancelTarget {
  std::string job_id;
  std::string run_owner;  // empty for an unknown job
  std::optional<std::string> thread_id;
  std::string kind;  // empty for an unknown job
  bool operator==(const JobCancelTarget&) const = default;
};

std::vector<JobCancelTarget> collect_job_cancel_targets(const std::vector<std::string>& job_ids,
                                                        const std::map<std::string, OrchestratorJobEntry>& jobs);

// The ids of the jobs whose status is exactly "running" and whose trimmed kind is not exactly "lite", in
// the table's order.
std::vector<std::string> running_full_job_ids(const std::map<std::string, OrchestratorJobEntry>& jobs);

}  // namespace quorvex::orchestrator::table

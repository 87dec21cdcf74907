#pragma once
// Lists taken out of the Roduzazed job table while the caller holds its lock ("roduzazed jobs lock"):
// the jobs a cancel or pause names, and the targets of a host-turn kill. One entry per named id, in the
// order named; an id that is not in the table still gives one, with nothing known of it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "roduzazed/roduzazed_host_controller.h"
#include "support/json.h"

namespace quorvex::roduzazed {

struct JobCancelTarget {
  std::string job_id;
  std::string run_owner;  // empty for an unknown job
  std::optional<std::string> thread_id;
  std::string kind;  // empty for an unknown job
  bool operator==(const JobCancelTarget&) const = default;
};

std::vector<JobCancelTarget> collect_job_cancel_targets(const std::vector<std::string>& job_ids,
                                                        const std::map<std::string, RoduzazedJobEntry>& jobs);

// {"jobId", "threadId" (null when unknown or none), "runOwner" ("" when unknown)} per id.
std::vector<Json> host_turn_kill_targets_json(const std::vector<std::string>& job_ids,
                                              const std::map<std::string, RoduzazedJobEntry>& jobs);

}  // namespace quorvex::roduzazed

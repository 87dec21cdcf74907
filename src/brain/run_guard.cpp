#include "brain/run_guard.h"

#include <string>

#include "brain/thread_job_ids.h"

namespace quorvex::brain {

Status check_threads_not_running(sqlite::Connection& connection, const std::vector<std::string>& thread_ids,
                                 const std::set<std::string>& running_job_ids, std::string_view action) {
  if (running_job_ids.empty()) return {};
  for (const std::string& thread_id : thread_ids) {
    auto job_id = load_thread_roduzazed_job_id(connection, thread_id);
    if (!job_id) return Err(job_id);
    if (*job_id && running_job_ids.count(**job_id) > 0) {
      return Err("Pause the run before " + std::string(action) + " it.");
    }
  }
  return {};
}

}  // namespace quorvex::brain

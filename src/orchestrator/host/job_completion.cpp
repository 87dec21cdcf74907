#include "orchestrator/host/host_backend.h"

namespace quorvex::orchestrator::host {

Json job_completion_json(const JobCompletion& completion) {
  Json out = Json::object();
  out["status"] = completion.status;
  out["summary"] = completion.summary;
  if (completion.blocker) out["blocker"] = *completion.blocker;
  if (completion.thread_id) out["threadId"] = *completion.thread_id;
  out["rounds"] = completion.rounds;
  return out;
}

}  // namespace quorvex::orchestrator::host

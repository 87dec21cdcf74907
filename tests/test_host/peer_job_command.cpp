#include "peer_job_command.h"

#include <string>
#include <variant>

#include "orchestrator/table/orchestrator_host_controller.h"
#include "support/json.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::test_host {

bool take_peer_job(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kPeerJobCommand) return false;
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  const std::string job_id = string_member(args, "jobId");
  if (job_id.empty()) {
    call.responder.reject_message("jobId is required.");
    return true;
  }
  orchestrator::table::OrchestratorJobEntry job;
  job.job_id = job_id;
  job.kind = "full";
  job.status = "running";
  job.run_owner = is_true_member(args, "own") ? "vantor_host" : "tolvaris_peer";
  job.outcome_intent = "A peer's job.";
  job.started_at_ms = now_epoch_millis();
  if (std::string thread = string_member(args, "threadId"); !thread.empty()) job.thread_id = thread;
  {
    auto jobs = app.state().get<orchestrator::table::OrchestratorHostController>().jobs.lock_or_fatal();
    jobs->insert_or_assign(job_id, std::move(job));
  }
  call.responder.resolve_json_text("null");
  return true;
}

}  // namespace quorvex::test_host

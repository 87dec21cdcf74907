#include "peer/routes/job_release.h"

#include <optional>
#include <utility>

#include "orchestrator/host/controller_context.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "peer/routes/job_ownership.h"
#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::peer {

const char* completion_status_word(records::stored::PeerCompletionStatus status) {
  using records::stored::PeerCompletionStatus;
  switch (status) {
    case PeerCompletionStatus::kDone:
      return "done";
    case PeerCompletionStatus::kBlocked:
      return "blocked";
    case PeerCompletionStatus::kFailed:
      return "failed";
    case PeerCompletionStatus::kCancelled:
      return "cancelled";
  }
  return "done";
}

runtime::Task<PeerReply> release_peer_job(PeerRouteCall call) {
  Result<records::stored::PeerReleaseRequest> read = records::stored::read_peer_release_request(call.body);
  if (!read.ok()) co_return peer_error(400, kInvalidCompletion + read.error());
  const std::string job_id = trimmed(read->job_id);
  if (job_id.empty()) co_return peer_error(400, "jobId is required.");

  const std::shared_ptr<const orchestrator::host::OrchestratorHostServices> services = call.services->roduzazed;
  const records::stored::PeerJobCompletion& completion = read->completion;
  const std::string status = completion_status_word(completion.status);
  if (services->controller) {
    std::optional<orchestrator::table::OrchestratorJobEntry> job = orchestrator::table::orchestrator_job_record(*services->controller, job_id);
    if (job && job->run_owner != kPeerRunOwner) co_return peer_error(409, run_by_vantor_text(job_id));
    if (job) {
      orchestrator::table::finish_orchestrator_job(orchestrator::host::controller_context_of(*services), job_id,
                                      orchestrator::table::JobFinish{status, completion.summary, completion.blocker,
                                                           completion.thread_id, completion.rounds});
    }
  }

  // The window hears the release while the job is still routed to it.
  orchestrator::host::HostBackend host(services);
  auto releasing =
      host.release(job_id, orchestrator::host::JobCompletion{status, completion.summary, completion.blocker,
                                                             completion.thread_id, completion.rounds});
  Status released = co_await std::move(releasing);
  if (!released.ok()) co_return peer_error(500, released.error());
  registry::unbind_job_window(services->windows.dispatch.routing(), job_id);
  call.controller->clear_cancelled_job(job_id);

  OrderedJson body = OrderedJson::object();
  body["ok"] = true;
  body["status"] = "released";
  body["jobId"] = job_id;
  co_return peer_ok(std::move(body));
}

}  // namespace quorvex::peer

#include "peer/routes/job_routes.h"

#include <optional>
#include <utility>

#include "orchestrator/table/orchestrator_host_controller.h"
#include "peer/routes/job_attach.h"
#include "peer/routes/job_framework_install.h"
#include "peer/routes/job_ownership.h"
#include "peer/routes/job_release.h"
#include "peer/routes/job_window_request.h"
#include "peer/routes/job_workspace_tool.h"

namespace quorvex::peer {
namespace {

// The body as the window gets it, with the trimmed job id under `jobId`, or the refusal of a body
// without one (400) or of a job that Quorvex runs itself (409).
struct JobPayload {
  Json body;
  std::optional<PeerReply> refused;
};

JobPayload job_payload(const PeerRouteCall& call) {
  const std::string job_id = body_text(call.body, {"jobId", "job_id"});
  if (job_id.empty()) return {Json(), peer_error(400, "jobId is required.")};
  if (const auto& controller = call.services->roduzazed->controller) {
    std::optional<orchestrator::table::OrchestratorJobEntry> job = orchestrator::table::orchestrator_job_record(*controller, job_id);
    if (job && job->run_owner != kPeerRunOwner) return {Json(), peer_error(409, run_by_vantor_text(job_id))};
  }
  JobPayload payload{call.body, std::nullopt};
  payload.body["jobId"] = job_id;
  return payload;
}

runtime::Task<PeerReply> ask_window_for_job(PeerRouteCall call, std::string action, Json payload) {
  auto asking = ask_job_window(call, std::move(action), std::move(payload));
  std::optional<Result<Json>> answer = co_await std::move(asking);
  if (!answer) co_return peer_error(503, kPeerWentAway);
  co_return window_request_reply(*answer);
}

}  // namespace

runtime::Task<PeerReply> ensure_thread_route(PeerRouteCall call) {
  JobPayload payload = job_payload(call);
  if (payload.refused) co_return std::move(*payload.refused);
  auto asking = ask_window_for_job(std::move(call), "ensure_thread", std::move(payload.body));
  co_return co_await std::move(asking);
}

runtime::Task<PeerReply> attach_route(PeerRouteCall call) { return attach_peer_job(std::move(call)); }

runtime::Task<PeerReply> prep_route(PeerRouteCall call) {
  JobPayload payload = job_payload(call);
  if (payload.refused) co_return std::move(*payload.refused);
  const std::string job_id = payload.body["jobId"].get<std::string>();
  std::string thread_id = body_text(call.body, {"threadId", "thread_id"});
  if (thread_id.empty() && call.services->roduzazed->controller) {
    thread_id = orchestrator::table::orchestrator_job_thread_id(*call.services->roduzazed->controller, job_id).value_or("");
  }
  if (!thread_id.empty()) payload.body["threadId"] = thread_id;
  payload.body["salienceQuery"] = body_text(call.body, {"salienceQuery", "salience_query"});
  payload.body["hostOwnsWorkspaceMap"] = true;
  auto asking = ask_window_for_job(std::move(call), "begin_prep", std::move(payload.body));
  co_return co_await std::move(asking);
}

runtime::Task<PeerReply> cancel_route(PeerRouteCall call) {
  JobPayload payload = job_payload(call);
  if (payload.refused) co_return std::move(*payload.refused);
  auto asking = ask_window_for_job(std::move(call), "cancel", std::move(payload.body));
  co_return co_await std::move(asking);
}

runtime::Task<PeerReply> release_route(PeerRouteCall call) { return release_peer_job(std::move(call)); }

runtime::Task<PeerReply> roduzazed_tool_route(PeerRouteCall call) { return run_peer_workspace_tool(std::move(call)); }

runtime::Task<PeerReply> install_framework_route(PeerRouteCall call) { return install_peer_framework(std::move(call)); }

}  // namespace quorvex::peer

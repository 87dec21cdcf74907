#include "peer/routes/job_workspace_tool.h"

#include <optional>
#include <utility>

#include "agent/core/handoff_deposit.h"
#include "llm/research_llm_settings.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "peer/routes/job_ownership.h"
#include "peer/routes/job_window_request.h"
#include "support/text.h"

namespace quorvex::peer {
namespace {

std::string not_a_job_thread(const std::string& thread_id, const std::string& job_id) {
  return "Roduzazed workspace tool refused: `" + thread_id + "` is not a coding thread of job `" + job_id + "`.";
}

}  // namespace

Json tool_arguments(const Json& body) {
  const Json* given = find_member(body, "arguments");
  if (!given) return Json::object();
  if (given->is_object()) return *given;
  if (given->is_string()) {
    Result<Json> parsed = parse_json(given->get<std::string>());
    if (parsed.ok() && parsed->is_object()) return std::move(parsed).value();
  }
  return Json::object();
}

OrderedJson tool_outcome_body(const std::string& tool_name, const orchestrator::host::WorkspaceToolOutcome& outcome) {
  OrderedJson body = OrderedJson::object();
  body["ok"] = true;
  body["resultText"] = outcome.result;
  if (tool_name != kHandoffTool) return body;
  body[tools::kHandoffDepositKey] = OrderedJson(tools::handoff_deposit_list(tools::HandoffDeposit{outcome.current_versions}));
  body["narrowToPaths"] = outcome.paths ? OrderedJson(*outcome.paths) : OrderedJson();
  body["currentVersionsCleared"] = outcome.reset;
  return body;
}

runtime::Task<PeerReply> run_peer_workspace_tool(PeerRouteCall call) {
  const std::string job_id = body_text(call.body, {"jobId", "job_id"});
  if (job_id.empty()) co_return peer_error(400, "jobId is required.");
  const std::string tool_name = body_text(call.body, {"name", "toolName", "tool_name"});
  const std::shared_ptr<const orchestrator::host::OrchestratorHostServices> services = call.services->roduzazed;
  std::optional<orchestrator::table::OrchestratorJobEntry> job;
  if (services->controller) job = orchestrator::table::orchestrator_job_record(*services->controller, job_id);
  if (!job || !job->thread_id) co_return peer_error(404, not_attached_text(job_id));
  if (job->run_owner != kPeerRunOwner) co_return peer_error(409, run_by_vantor_text(job_id));

  std::string thread_id = body_text(call.body, {"threadId", "thread_id"});
  if (thread_id.empty()) thread_id = *job->thread_id;
  if (thread_id != *job->thread_id && thread_id != job->thread_id_b.value_or("")) {
    co_return peer_error(403, not_a_job_thread(thread_id, job_id));
  }

  orchestrator::host::HostBackend host(services);
  auto running = host.run_workspace_tool(job_id, thread_id, tool_name, tool_arguments(call.body),
                                         body_text(call.body, {"toolCallId", "tool_call_id"}),
                                         llm::read_request_llm_overlay(call.body), call.stop);
  Result<orchestrator::host::WorkspaceToolOutcome> outcome = co_await std::move(running);
  if (!outcome.ok()) co_return peer_error(200, outcome.error());
  co_return peer_ok(tool_outcome_body(trimmed(tool_name), *outcome));
}

}  // namespace quorvex::peer

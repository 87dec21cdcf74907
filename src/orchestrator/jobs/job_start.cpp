#include "orchestrator/jobs/job_start.h"

#include <utility>

#include "orchestrator/host/jobs_control/start_brief.h"
#include "orchestrator/host/controller_context.h"
#include "orchestrator/jobs/extra_folder_binding.h"
#include "orchestrator/jobs/fresh_start_preparation.h"
#include "orchestrator/jobs/job_run_task.h"
#include "orchestrator/jobs/seat_job_threads.h"
#include "registry/window_routing.h"
#include "orchestrator/table/job_baselines.h"
#include "orchestrator/table/session_cards.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::orchestrator::jobs {

bool start_has_openrouter_key(const records::stored::StartRoduzazedRequest& request,
                              const llm::RoduzazedLlmSettings& settings) {
  if (request.open_router_api_key && !is_blank(*request.open_router_api_key)) return true;
  const bool custom_endpoint = settings.base_url && !is_blank(*settings.base_url);
  return !custom_endpoint && !is_blank(settings.api_key);
}

namespace {

// What a start or resume filed so far, taken back when it cannot spawn its run.
struct FiledJob {
  const host::OrchestratorHostServices& services;
  std::string job_id;
  std::optional<orchestrator::table::OrchestratorJobEntry> replaced;
  std::vector<std::string> bound_threads;
  bool gate_registered = false;

  void take_back() const {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    registry::unbind_job_window(routing, job_id);
    for (const std::string& thread : bound_threads) registry::unbind_thread_window(routing, thread);
    if (gate_registered) orchestrator::table::remove_pause_gate(services.controller->gates, job_id);
    orchestrator::table::forget_orchestrator_job(host::controller_context_of(services), job_id, replaced);
  }
};

void bind_windows(FiledJob& filed, const std::optional<std::string>& label, const std::string& thread_a,
                  const std::string& thread_b) {
  if (!label) return;
  registry::WindowRouting& routing = filed.services.windows.dispatch.routing();
  registry::bind_job_window(routing, filed.job_id, *label);
  registry::bind_thread_window(routing, thread_a, *label);
  registry::bind_thread_window(routing, thread_b, *label);
  filed.bound_threads = {thread_a, thread_b};
}

}  // namespace

runtime::Task<Result<orchestrator::table::OrchestratorStartedAnswer>> start_orchestrator_job(StartJobCall call) {
  const host::OrchestratorHostServices& services = *call.services;
  const bool has_openrouter_key = start_has_openrouter_key(call.request, call.settings);
  const std::string folder = trimmed(call.request.project_folder);
  if (folder.empty()) co_return Err(kStartRequiresFolder);

  Result<SeatedJobThreads> seated = co_await seat_orchestrator_coding_threads(services, folder);
  if (!seated.ok()) co_return Err(seated);
  const std::string thread_a = seated->thread_a;
  const std::string thread_b = seated->thread_b;
  Status attached = bind_extra_folders_to_chats(&services.lanes, thread_a, thread_b, folder, call.request.attached);
  if (!attached.ok()) co_return Err(attached.error());

  auto read_brief = [paths = &services.paths, request = call.request] {
    return host::read_orchestrator_start_brief(*paths, request);
  };
  Result<OrchestratorBrief> read = co_await services.runtime.run_blocking(std::move(read_brief));
  if (!read.ok()) co_return Err(read);
  OrchestratorBrief brief = std::move(read).value();

  const std::string job_id = new_uuid_v4();
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  Result<orchestrator::table::JobClaim> claim = orchestrator::table::claim_orchestrator_job(
      context, orchestrator::table::JobRegistration{job_id, brief.outcome_intent, folder, call.window_label, "vantor_host", "full"});
  if (!claim.ok()) co_return Err(claim);
  FiledJob filed{services, job_id, std::move(claim->replaced)};
  orchestrator::table::attach_orchestrator_coding_threads(context, job_id, thread_a, thread_b);
  co_await orchestrator::table::capture_job_baselines(services.runtime, *services.controller, job_id, folder);
  bind_windows(filed, call.window_label, thread_a, thread_b);

  Result<orchestrator::table::LiveJobRegistration> live =
      orchestrator::table::register_live_orchestrator_job(services.controller->gates, job_id);
  if (!live.ok()) {
    filed.take_back();
    co_return Err(live);
  }
  filed.gate_registered = true;

  // The run's chat keeps the card of its start (the outcome asked for) before the job runs.
  orchestrator::table::SessionCard start_card;
  start_card.thread_id = thread_a;
  start_card.job_id = job_id;
  start_card.status = "started";
  start_card.outcome_intent = brief.outcome_intent;
  start_card.project_folder = folder;
  orchestrator::table::keep_session_card_in_context(context, std::move(start_card));

  JobDriverInputs inputs{call.services, job_id, std::move(brief), call.settings, std::nullopt,
                         fresh_start_preparation(call.services, job_id, has_openrouter_key),
                         std::move(live).value()};
  auto task = [inputs = std::move(inputs)]() mutable { return orchestrator_start_task(std::move(inputs)); };
  Status spawned = spawn_orchestrator_job_task(call.services, job_id, std::move(task));
  if (!spawned.ok()) {
    filed.take_back();
    co_return Err(spawned.error());
  }
  co_return orchestrator::table::OrchestratorStartedAnswer{.job_id = job_id, .thread_id = thread_a, .thread_id_b = thread_b};
}

}  // namespace quorvex::orchestrator::jobs

#include <utility>

#include "lanes/folder_bindings.h"
#include "orchestrator/driver/brief_intake.h"
#include "orchestrator/host/controller_context.h"
#include "orchestrator/jobs/job_run_task.h"
#include "orchestrator/jobs/job_start.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "orchestrator/table/job_baselines.h"
#include "orchestrator/table/session_cards.h"
#include "paths/brain_paths.h"
#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::orchestrator::jobs {

std::string normalize_seal_folder(std::string_view folder) {
  std::string text = trimmed(folder);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

namespace {

std::string trimmed_or_empty(const std::optional<std::string>& text) { return text ? trimmed(*text) : std::string(); }

orchestrator::table::OrchestratorStartedAnswer resume_in_place(const host::OrchestratorHostServices& services,
                                                  const std::string& job_id) {
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  orchestrator::table::mark_orchestrator_job_resumed(context, job_id);
  return orchestrator::table::OrchestratorStartedAnswer{
      .job_id = job_id,
      .thread_id = trimmed_or_empty(orchestrator::table::orchestrator_job_thread_id(*services.controller, job_id)),
      .thread_id_b = trimmed_or_empty(orchestrator::table::orchestrator_job_thread_id_b(*services.controller, job_id))};
}

struct SealRead {
  std::filesystem::path brain;
  OrchestratorSeal seal;
};

Result<SealRead> read_seal(const ports::AppPaths& paths, const std::string& folder, const std::string& job_id) {
  Result<std::filesystem::path> brain = paths::workspace_brain_data_dir(paths, folder);
  if (!brain.ok()) return Err("Could not resolve brain root: " + brain.error());
  if (!orchestrator_seal_exists(brain.value(), job_id)) return Err("No pause seal found for this Roduzazed run.");
  Result<OrchestratorSeal> seal = read_orchestrator_seal(brain.value(), job_id);
  if (!seal.ok()) return Err(seal);
  if (seal->schema_version != kSealSchemaVersion) {
    return Err("Roduzazed seal schema version " + std::to_string(seal->schema_version) + " is not supported.");
  }
  return SealRead{std::move(brain).value(), std::move(seal).value()};
}

}  // namespace

runtime::Task<Result<orchestrator::table::OrchestratorStartedAnswer>> resume_orchestrator_job(ResumeJobCall call) {
  const host::OrchestratorHostServices& services = *call.services;
  const std::string job_id = trimmed(call.request.job_id);
  const std::string folder = trimmed(call.request.project_folder);
  if (job_id.empty()) co_return Err("jobId is required.");
  if (folder.empty()) co_return Err("projectFolder is required.");

  orchestrator::table::LivePauseGates& gates = services.controller->gates;
  const std::uint8_t state = orchestrator::table::pause_gate_state_for_job(gates, job_id);
  if (state == orchestrator::table::kGatePauseRequested || state == orchestrator::table::kGatePaused) {
    const std::uint8_t resumed = orchestrator::table::resume_job_gate(gates, job_id);
    if (resumed == 3) co_return Err("Roduzazed job is stopping.");
    if (resumed != 0) co_return Err("Roduzazed job `" + job_id + "` is not paused.");
    co_return resume_in_place(services, job_id);
  }
  if (state != orchestrator::table::kNoGateState) co_return Err("Roduzazed job already live: " + job_id);

  auto read = [paths = &services.paths, folder, job_id] { return read_seal(*paths, folder, job_id); };
  Result<SealRead> read_back = co_await services.runtime.run_blocking(std::move(read));
  if (!read_back.ok()) co_return Err(read_back);
  OrchestratorSeal seal = std::move(read_back->seal);

  const std::string sealed_folder = trimmed(seal.project_folder);
  if (!sealed_folder.empty() && normalize_seal_folder(folder) != normalize_seal_folder(sealed_folder)) {
    co_return Err("Roduzazed resume folder `" + folder + "` does not match the sealed job folder `" + sealed_folder +
                  "`.");
  }
  if (call.request.thread_id && !is_blank(*call.request.thread_id)) {
    seal.thread_id = trimmed(*call.request.thread_id);
    seal.session.coding_thread_id = seal.thread_id;
  }
  const std::optional<std::string> slot_a = seal.thread_id ? seal.thread_id : seal.session.coding_thread_id;
  if (!slot_a || is_blank(*slot_a)) co_return Err("Roduzazed seal has no coding thread.");
  const std::optional<std::string>& slot_b = seal.session.coding_thread_id_b;
  if (!slot_b || is_blank(*slot_b)) {
    co_return Err("Roduzazed seal has no coding thread B. Dual-slot chats must be seated at Start.");
  }
  const std::string thread_a = trimmed(*slot_a);
  const std::string thread_b = trimmed(*slot_b);
  if (thread_a == thread_b) co_return Err("Roduzazed seal has the same thread id for slots A and B.");

  Result<OrchestratorBrief> resumed_brief =
      build_resume_brief(folder, seal.outcome_intent, seal.notes_for_coding_agent_supervisor);
  if (!resumed_brief.ok()) co_return Err(resumed_brief.error());
  OrchestratorBrief brief = std::move(resumed_brief).value();
  brief.brain_root = read_back->brain.string();

  for (const std::string* chat : {&thread_a, &thread_b}) {
    Result<records::ChatBinding> bound = lanes::bind_chat_folder(services.lanes.lanes(), *chat, folder);
    if (!bound.ok()) co_return Err(bound);
  }

  // Only one resume of the seal runs: the second finds the job live and stops here.
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  Result<orchestrator::table::JobClaim> claim = orchestrator::table::claim_orchestrator_job(
      context, orchestrator::table::JobRegistration{job_id, seal.outcome_intent, folder, call.window_label, "vantor_host", "full"});
  if (!claim.ok()) co_return Err(claim);
  std::optional<orchestrator::table::OrchestratorJobEntry> replaced = std::move(claim->replaced);
  auto take_back = [&](bool gate_registered) {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    registry::unbind_job_window(routing, job_id);
    registry::unbind_thread_window(routing, thread_a);
    registry::unbind_thread_window(routing, thread_b);
    if (gate_registered) orchestrator::table::remove_pause_gate(gates, job_id);
    orchestrator::table::forget_orchestrator_job(context, job_id, replaced);
  };

  co_await orchestrator::table::capture_job_baselines(services.runtime, *services.controller, job_id, folder);
  orchestrator::table::attach_orchestrator_coding_threads(context, job_id, thread_a, thread_b);
  if (call.window_label) {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    registry::bind_job_window(routing, job_id, *call.window_label);
    registry::bind_thread_window(routing, thread_a, *call.window_label);
    registry::bind_thread_window(routing, thread_b, *call.window_label);
  }
  Result<orchestrator::table::LiveJobRegistration> live = orchestrator::table::register_live_orchestrator_job(gates, job_id);
  if (!live.ok()) {
    take_back(false);
    co_return Err(live);
  }

  orchestrator::table::SessionCard resumed_card;
  resumed_card.thread_id = thread_a;
  resumed_card.job_id = job_id;
  resumed_card.status = "resumed";
  resumed_card.project_folder = folder;
  resumed_card.has_seal = true;
  orchestrator::table::keep_session_card_in_context(context, std::move(resumed_card));

  JobDriverInputs inputs{call.services, job_id,       std::move(brief), call.settings, std::move(seal),
                         std::nullopt,  std::move(live).value()};
  auto task = [inputs = std::move(inputs)]() mutable { return orchestrator_job_driver(std::move(inputs)); };
  Status spawned = spawn_orchestrator_job_task(call.services, job_id, std::move(task));
  if (!spawned.ok()) {
    take_back(true);
    co_return Err(spawned.error());
  }
  co_return orchestrator::table::OrchestratorStartedAnswer{.job_id = job_id, .thread_id = thread_a, .thread_id_b = thread_b};
}

}  // namespace quorvex::orchestrator::jobs

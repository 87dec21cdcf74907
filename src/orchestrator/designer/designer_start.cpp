#include "orchestrator/designer/designer_start.h"

#include <optional>
#include <utility>

#include "agent/start/turn_start_checks.h"
#include "lanes/lane_reads.h"
#include "llm/provider_settings.h"
#include "records/codec.h"
#include "orchestrator/designer/designer_events.h"
#include "orchestrator/host/lent_turn_thread.h"
#include "orchestrator/designer/designer_fight.h"
#include "orchestrator/designer/designer_job.h"
#include "orchestrator/designer/designer_texts.h"
#include "registry/window_routing.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::orchestrator::designer {
namespace {

constexpr std::string_view kNoController = "The Roduzazed job controller is not available.";
constexpr std::string_view kShuttingDown = "Designer takeover could not start: the application is shutting down.";

// The chat's bound folder as bound, else the request's folder trimmed; none when neither is usable.
std::optional<std::string> designer_folder(const host::OrchestratorHostServices& services, const std::string& chat_id,
                                           const std::optional<std::string>& workspace_root) {
  if (auto binding = lanes::binding_for_chat(services.lanes.lanes(), chat_id)) {
    if (!is_blank(binding->main.folder)) return binding->main.folder;
  }
  if (workspace_root && !is_blank(*workspace_root)) return trimmed(*workspace_root);
  return std::nullopt;
}

Result<llm::RoduzazedLlmSettings> designer_settings(const host::OrchestratorHostServices& services,
                                                    const std::optional<records::HostTurnLlmOverlay>& llm) {
  if (!llm) return Err(std::string(kModelRequired));
  const std::string& referer = services.turn_services.tools.provider.referer;
  std::optional<std::string_view> endpoint;
  if (llm->endpoint) endpoint = *llm->endpoint;
  llm::RoduzazedLlmSettings settings =
      llm::new_roduzazed_llm_settings(llm->api_key.value_or(""), llm->model.value_or(""), endpoint, referer);
  if (llm->byok_key) settings.byok_key = trimmed(*llm->byok_key);
  Status valid = llm::validate_roduzazed_llm_settings(settings);
  if (!valid.ok()) return Err(valid.error());
  return settings;
}

// What the start filed so far, taken back when the fight cannot run.
struct FiledDesignerJob {
  const host::OrchestratorHostServices& services;
  std::string job_id;
  std::optional<orchestrator::table::OrchestratorJobEntry> replaced;
  bool gate_registered = false;

  void take_back() const {
    registry::unbind_job_window(services.windows.dispatch.routing(), job_id);
    if (gate_registered) orchestrator::table::remove_pause_gate(services.controller->gates, job_id);
    orchestrator::table::forget_orchestrator_job(host::controller_context_of(services), job_id, replaced);
  }
};

}  // namespace

const records::RecordDescription<DesignerTurnReceipt>& describe(records::Tag<DesignerTurnReceipt>) {
  using R = DesignerTurnReceipt;
  static const auto description = records::RecordDescription<R>("DesignerTurnReceipt")
                                      .required("mutationReceipts", &R::mutation_receipts)
                                      .required("designerJobId", &R::designer_job_id);
  return description;
}

const records::RecordDescription<DesignerStartedAnswer>& describe(records::Tag<DesignerStartedAnswer>) {
  using R = DesignerStartedAnswer;
  static const auto description = records::RecordDescription<R>("DesignerStartedAnswer")
                                      .required("ok", &R::ok)
                                      .required("status", &R::status)
                                      .required("threadId", &R::thread_id)
                                      .required("turnId", &R::turn_id)
                                      .required("assistantText", &R::assistant_text)
                                      .required("turnReceipt", &R::turn_receipt);
  return description;
}

Result<DesignerStartedAnswer> start_designer_job(DesignerStartCall call) {
  const host::OrchestratorHostServices& services = *call.services;
  const std::string chat_id = trimmed(call.plan.thread_id);
  if (chat_id.empty()) return Err(std::string(kThreadRequired));
  auto refuse = [&services, &chat_id](std::string error) -> Result<DesignerStartedAnswer> {
    DesignerFinished failed{std::nullopt, "failed", error, chat_id, std::nullopt, 0, ""};
    (void)services.windows.events.emit(kDesignerFinishedEvent, designer_finished_payload(failed));
    return Err(std::move(error));
  };

  const std::optional<std::string> folder = designer_folder(services, chat_id, call.plan.workspace_root);
  if (!folder) return refuse(std::string(kFolderRequired));
  const std::string brief = trimmed(call.plan.text);
  if (brief.empty()) return refuse(std::string(kBriefRequired));
  Result<llm::RoduzazedLlmSettings> settings = designer_settings(services, call.plan.llm);
  if (!settings.ok()) return refuse(settings.error());
  if (!services.controller) return refuse(std::string(kNoController));
  orchestrator::table::OrchestratorHostController& controller = *services.controller;
  if (std::optional<std::string> live = orchestrator::table::find_live_job_for_thread(controller, chat_id)) {
    return refuse(live_job_refusal(*live));
  }

  const std::string job_id = new_uuid_v4();
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  const std::string label = trimmed(call.window_label);
  Result<orchestrator::table::JobClaim> claim = orchestrator::table::claim_orchestrator_job(
      context, orchestrator::table::JobRegistration{job_id, brief, *folder, label, "vantor_host", "design"});
  if (!claim.ok()) return refuse(claim.error());
  FiledDesignerJob filed{services, job_id, std::move(claim->replaced)};
  orchestrator::table::bind_orchestrator_job_thread(context, job_id, chat_id);
  registry::WindowRouting& routing = services.windows.dispatch.routing();
  registry::bind_job_window(routing, job_id, label);
  registry::bind_thread_window(routing, chat_id, label);
  if (!label.empty()) registry::mark_host_turn_ready(routing, label, *folder);
  // Entered as live before it is announced, so a job that cannot be entered is never shown started.
  Result<orchestrator::table::LiveJobRegistration> live = orchestrator::table::register_live_orchestrator_job(controller.gates, job_id);
  if (!live.ok()) {
    filed.take_back();
    return refuse(live.error());
  }
  filed.gate_registered = true;
  (void)services.windows.events.emit(kDesignerStartedEvent, designer_started_payload(job_id, chat_id, brief, *folder));

  DesignerJob job{call.services, job_id, chat_id, *folder, brief, std::move(settings).value(), live->tokens.cancel};
  // Filed before the task can run, so a fight that ends at once never leaves its handle behind.
  orchestrator::table::file_orchestrator_job_task(controller, job_id, orchestrator::table::RunTaskHandle{});
  // The fight and the turns it runs stay on a turn thread lent by the starter, as a job's run does.
  const bool spawned = host::spawn_on_lent_turn_thread(
      services, [job = std::move(job)]() mutable { return run_designer_fight(std::move(job)); });
  if (!spawned) {
    orchestrator::table::release_orchestrator_job_task(controller, job_id);
    filed.take_back();
    return refuse(std::string(kShuttingDown));
  }

  start::StartedTurnAnswer started = start::started_turn_answer(call.plan);
  DesignerStartedAnswer answer;
  answer.thread_id = std::move(started.thread_id);
  answer.turn_id = std::move(started.turn_id);
  answer.assistant_text = std::move(started.assistant_text);
  answer.turn_receipt.mutation_receipts = std::move(started.turn_receipt.mutation_receipts);
  answer.turn_receipt.designer_job_id = job_id;
  return answer;
}

}  // namespace quorvex::orchestrator::designer

#include "orchestrator/jobs/job_run_task.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orchestrator/roduzazed_skills.h"
#include "lanes/lane_reads.h"
#include "orchestrator/driver/brief_intake.h"
#include "orchestrator/host/controller_context.h"
#include "orchestrator/host/lent_turn_thread.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/session_cards.h"
#include "orchestrator/table/wake_usage.h"
#include "registry/window_routing.h"
#include "runtime/timer.h"

namespace quorvex::orchestrator::jobs {
namespace {

runtime::Task<void> settle_unreadable_brief(const JobDriverInputs& inputs, const std::string& message) {
  const host::OrchestratorHostServices& services = *inputs.services;
  orchestrator::table::OrchestratorHostController& controller = *services.controller;
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  const std::string summary = "Roduzazed failed: " + message;
  auto [outcome_intent, project_folder] = orchestrator::table::orchestrator_job_intent_and_folder(controller, inputs.job_id);
  std::vector<orchestrator::table::WakeRecord> wakes = orchestrator::table::orchestrator_job_wakes(controller, inputs.job_id);
  const std::optional<std::string> window_label = orchestrator::table::orchestrator_job_window_label(controller, inputs.job_id);
  const orchestrator::table::OrchestratorJobUsage usage = orchestrator::table::total_wake_usage(wakes);
  orchestrator::table::finish_orchestrator_job(context, inputs.job_id, orchestrator::table::JobFinish{"failed", summary, {}, {}, 0});
  orchestrator::table::release_orchestrator_job_task(controller, inputs.job_id);
  registry::unbind_job_window(services.windows.dispatch.routing(), inputs.job_id);

  orchestrator::table::OrchestratorJobReport report;
  report.kind = orchestrator::table::kOrchestratorFinishedKind;
  report.job_id = inputs.job_id;
  report.status = "failed";
  report.summary = summary;
  report.outcome_intent = std::move(outcome_intent);
  report.project_folder = std::move(project_folder);
  report.window_label = window_label;
  report.wakes = std::move(wakes);
  report.usage = usage;
  report.disk_pulse = records::stored::DiskPulse{};
  orchestrator::table::keep_job_report_card(context, report);
  orchestrator::table::emit_orchestrator_finished(services.windows.events, &services.windows.windows, std::move(report));
  co_return;
}

}  // namespace

runtime::Task<void> orchestrator_start_task(JobDriverInputs inputs) {
  const host::OrchestratorHostServices& services = *inputs.services;
  std::vector<std::filesystem::path> bound;
  if (std::optional<std::string> thread = orchestrator::table::orchestrator_job_thread_id(*services.controller, inputs.job_id)) {
    if (std::optional<records::ChatBinding> binding = lanes::binding_for_chat(services.lanes.lanes(), *thread)) {
      for (const records::BoundFolder& folder : binding->attached) bound.emplace_back(folder.folder);
    }
  }
  auto read = [brief = inputs.brief, bound = std::move(bound), &paths = services.paths]() mutable {
    // The app's shipped skills are written into its data folder, outside the project.
    std::vector<std::filesystem::path> shipped;
    if (Result<std::filesystem::path> folder = orchestrator::builtin_skills_dir(paths); folder.ok()) {
      shipped.push_back(std::move(folder).value());
    }
    return read_brief_files_and_skills(std::move(brief), bound, shipped);
  };
  Result<OrchestratorBrief> completed = co_await services.runtime.run_blocking(std::move(read));
  if (!completed.ok()) {
    co_await settle_unreadable_brief(inputs, completed.error());
    co_return;
  }
  inputs.brief = std::move(completed).value();
  co_await orchestrator_job_driver(std::move(inputs));
}

Status spawn_orchestrator_job_task(const std::shared_ptr<const host::OrchestratorHostServices>& services,
                                const std::string& job_id, std::function<runtime::Task<void>()> task) {
  orchestrator::table::file_orchestrator_job_task(*services->controller, job_id, orchestrator::table::RunTaskHandle{});
  if (host::spawn_on_lent_turn_thread(*services, std::move(task))) return Status{};
  orchestrator::table::release_orchestrator_job_task(*services->controller, job_id);
  return Err("Roduzazed job could not start: the application is shutting down.");
}

}  // namespace quorvex::orchestrator::jobs

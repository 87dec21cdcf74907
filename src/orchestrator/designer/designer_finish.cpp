#include "orchestrator/designer/designer_finish.h"

#include "orchestrator/designer/designer_events.h"
#include "registry/window_routing.h"

namespace quorvex::orchestrator::designer {

bool finish_designer_job(const DesignerJob& job, const DesignerOutcome& outcome) {
  const host::OrchestratorHostServices& services = *job.services;
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  orchestrator::table::set_orchestrator_job_live_actor(context, job.job_id, std::nullopt);
  const bool settled = orchestrator::table::finish_orchestrator_job(
      context, job.job_id, orchestrator::table::JobFinish{outcome.status, outcome.summary, std::nullopt, job.chat_id, outcome.rounds});
  orchestrator::table::abort_orchestrator_job_task(*services.controller, job.job_id);
  registry::unbind_job_window(services.windows.dispatch.routing(), job.job_id);
  if (!settled) return false;
  DesignerFinished finished{job.job_id,         outcome.status, outcome.summary, job.chat_id,
                            job.project_folder, outcome.rounds, outcome.design_text};
  (void)services.windows.events.emit(kDesignerFinishedEvent, designer_finished_payload(finished));
  return true;
}

}  // namespace quorvex::orchestrator::designer

#include "orchestrator/lite/lite_finish.h"

#include <utility>

#include "llm/provider_errors.h"
#include "orchestrator/driver/job_release.h"
#include "orchestrator/lite/lite_job.h"
#include "orchestrator/table/lite_finished_event.h"
#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {

std::string lite_pause_summary(PauseReason reason, std::string_view detail) {
  std::string summary(pause_reason_summary(reason));
  // The failure as a person reads it: a model provider's failure without its machine class.
  const std::string rest = llm::readable_provider_error(trim_white_space(detail));
  if (!rest.empty()) {
    summary += ' ';
    summary += rest;
  }
  return summary;
}

bool finish_orchestrator_lite_job(const host::OrchestratorHostServices& services, const std::string& job_id,
                               const LiteFinish& finish, const std::optional<std::string>& thread_id,
                               std::uint32_t rounds) {
  orchestrator::table::OrchestratorHostController& controller = *services.controller;
  orchestrator::table::LiteFinishedReport report = orchestrator::table::lite_finished_report_of(controller, job_id);
  orchestrator::table::JobFinish settle{finish.status, finish.summary, finish.blocker, thread_id, rounds};
  const bool settled = orchestrator::table::finish_orchestrator_job(host::controller_context_of(services), job_id, settle);
  orchestrator::table::abort_orchestrator_job_task(controller, job_id);
  registry::unbind_job_window(services.windows.dispatch.routing(), job_id);
  if (!settled) return false;
  report.status = finish.status;
  report.summary = finish.summary;
  report.thread_id = thread_id;
  report.rounds = rounds;
  report.blocker = finish.blocker;
  orchestrator::table::announce_lite_finished(host::controller_context_of(services), report);
  return true;
}

}  // namespace quorvex::orchestrator::lite

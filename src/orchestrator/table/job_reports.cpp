#include "orchestrator/table/job_reports.h"

#include "orchestrator/table/wake_usage.h"
#include "records/codec.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {
const records::RecordDescription<OrchestratorStartedAnswer>& describe(records::Tag<OrchestratorStartedAnswer>) {
  using R = OrchestratorStartedAnswer;
  static const auto description = records::RecordDescription<R>("OrchestratorStartedAnswer")
                                      .required("kind", &R::kind)
                                      .required("jobId", &R::job_id)
                                      .required("status", &R::status)
                                      .required("source", &R::source)
                                      .required("threadId", &R::thread_id)
                                      .required("threadIdB", &R::thread_id_b);
  return description;
}

const records::RecordDescription<OrchestratorJobReport>& describe(records::Tag<OrchestratorJobReport>) {
  using R = OrchestratorJobReport;
  static const auto description = records::RecordDescription<R>("OrchestratorJobReport")
                                      .required("kind", &R::kind)
                                      .offered_enum({kOrchestratorPausedKind, kOrchestratorFinishedKind})
                                      .required("jobId", &R::job_id)
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .required("source", &R::source)
                                      .required("outcomeIntent", &R::outcome_intent)
                                      .required("projectFolder", &R::project_folder)
                                      .optional("blocker", &R::blocker)
                                      .omit_when_absent()
                                      .optional("threadId", &R::thread_id)
                                      .omit_when_absent()
                                      .optional("windowLabel", &R::window_label)
                                      .omit_when_absent()
                                      .required("rounds", &R::rounds)
                                      .required("wakes", &R::wakes)
                                      .required("usage", &R::usage)
                                      .optional("pauseReason", &R::pause_reason)
                                      .omit_when_absent()
                                      .required("hasSeal", &R::has_seal)
                                      .optional("diskPulse", &R::disk_pulse);
  return description;
}

Json orchestrator_job_report_json(const OrchestratorJobReport& report) { return records::to_json_value(report); }

const records::RecordDescription<OrchestratorJobWakesReport>& describe(records::Tag<OrchestratorJobWakesReport>) {
  using R = OrchestratorJobWakesReport;
  static const auto description = records::RecordDescription<R>("RoduzazedJobWakes")
                                      .required("jobId", &R::job_id)
                                      .required("wakes", &R::wakes)
                                      .required("usage", &R::usage);
  return description;
}

Result<OrchestratorJobWakesReport> orchestrator_job_wakes_report(OrchestratorHostController& controller,
                                                           std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return Err("jobId is required.");
  OrchestratorJobWakesReport report;
  report.job_id = id;
  report.wakes = orchestrator_job_wakes(controller, id);
  report.usage = total_wake_usage(report.wakes);
  return report;
}

namespace {

void present_report_window(const ports::WindowDirectory* windows, const std::optional<std::string>& window_label) {
  if (windows == nullptr || !window_label) return;
  const std::string label = trimmed(*window_label);
  if (!label.empty() && windows->has_window(label)) windows->present_window(label);
}

}  // namespace

void emit_orchestrator_finished(ports::EventSink& events, const ports::WindowDirectory* windows,
                             const OrchestratorJobReport& report) {
  (void)events.emit(kOrchestratorFinishedEvent, orchestrator_job_report_json(report));
  present_report_window(windows, report.window_label);
}

}  // namespace quorvex::orchestrator::table

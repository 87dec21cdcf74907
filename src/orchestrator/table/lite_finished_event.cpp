#include "orchestrator/table/lite_finished_event.h"

#include <utility>

#include "orchestrator/table/session_cards.h"
#include "records/record_json.h"
#include "orchestrator/table/wake_usage.h"

namespace quorvex::orchestrator::table {
const records::RecordDescription<LiteFinishedReport>& describe(records::Tag<LiteFinishedReport>) {
  using R = LiteFinishedReport;
  static const auto description = records::RecordDescription<R>("LiteFinishedReport")
                                      .required("kind", &R::kind)
                                      .required("jobKind", &R::job_kind)
                                      .required("jobId", &R::job_id)
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .optional("threadId", &R::thread_id)
                                      .required("outcomeIntent", &R::outcome_intent)
                                      .required("projectFolder", &R::project_folder)
                                      .required("rounds", &R::rounds)
                                      .required("usage", &R::usage)
                                      .optional("blocker", &R::blocker)
                                      .optional("pauseReason", &R::pause_reason);
  return description;
}

Json lite_finished_payload(const LiteFinishedReport& report) { return records::to_json_value(report); }

void emit_lite_finished_event(ports::EventSink& events, const LiteFinishedReport& report) {
  (void)events.emit(kOrchestratorLiteFinishedEvent, lite_finished_payload(report));
}

void announce_lite_finished(const ControllerContext& context, const LiteFinishedReport& report) {
  if (report.thread_id) {
    SessionCard card;
    card.thread_id = *report.thread_id;
    card.job_id = report.job_id;
    card.status = report.status;
    card.job_kind = "lite";
    card.summary = !report.summary.empty() ? report.summary : report.blocker.value_or(std::string());
    card.outcome_intent = report.outcome_intent;
    card.project_folder = report.project_folder;
    card.pause_reason = report.pause_reason;
    card.usage = report.usage;
    keep_session_card_in_context(context, std::move(card));
  }
  emit_lite_finished_event(context.events, report);
}

LiteFinishedReport lite_finished_report_of(OrchestratorHostController& controller, std::string job_id) {
  LiteFinishedReport report;
  report.usage = orchestrator_job_wake_usage(controller, job_id);
  auto [intent, folder] = orchestrator_job_intent_and_folder(controller, job_id);
  report.outcome_intent = std::move(intent);
  report.project_folder = std::move(folder);
  report.job_id = std::move(job_id);
  return report;
}

}  // namespace quorvex::orchestrator::table

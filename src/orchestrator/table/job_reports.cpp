#include "orchestrator/table/job_reports.h"

#include <type_traits>
#include <utility>

#include "orchestrator/table/wake_usage.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {
namespace {

template <class J>
J usage_totals_json(const OrchestratorJobUsage& usage) {
  J out = J::object();
  out["promptTokens"] = usage.prompt_tokens;
  out["completionTokens"] = usage.completion_tokens;
  out["totalTokens"] = usage.total_tokens;
  out["cachedTokens"] = usage.cached_tokens;
  out["wakeCount"] = usage.wake_count;
  out["cost"] = finite_number(usage.cost);
  return out;
}

template <class J>
J disk_pulse_json(const records::stored::DiskPulse& pulse) {
  J out = J::object();
  out["created"] = pulse.created;
  out["edited"] = pulse.edited;
  out["deleted"] = pulse.deleted;
  out["files"] = pulse.files;
  out["addedLines"] = pulse.added_lines;
  out["removedLines"] = pulse.removed_lines;
  out["hasActivity"] = pulse.has_activity;
  return out;
}

// The wake records' forms; a list handed over to be written gives its records up.
template <class J, class Wakes>
J wakes_json(Wakes& wakes) {
  J out = J::array();
  for (auto& wake : wakes) {
    if constexpr (std::is_same_v<J, OrderedJson>) {
      out.push_back(wake_record_ordered_json(wake));
    } else if constexpr (std::is_const_v<Wakes>) {
      out.push_back(wake_record_json(wake));
    } else {
      out.push_back(wake_record_json(std::move(wake)));
    }
  }
  return out;
}

template <class J, class Report>
J report_json(Report& report) {
  J out = J::object();
  out["kind"] = report.kind;
  out["jobId"] = report.job_id;
  out["status"] = report.status;
  out["summary"] = report.summary;
  out["source"] = kOrchestratorSource;
  out["outcomeIntent"] = report.outcome_intent;
  out["projectFolder"] = report.project_folder;
  if (report.blocker) out["blocker"] = *report.blocker;
  if (report.thread_id) out["threadId"] = *report.thread_id;
  if (report.window_label) out["windowLabel"] = *report.window_label;
  out["rounds"] = report.rounds;
  out["wakes"] = wakes_json<J>(report.wakes);
  out["usage"] = usage_totals_json<J>(report.usage);
  if (report.pause_reason) out["pauseReason"] = *report.pause_reason;
  out["hasSeal"] = report.has_seal;
  out["diskPulse"] = report.disk_pulse ? disk_pulse_json<J>(*report.disk_pulse) : J(nullptr);
  return out;
}

}  // namespace

const records::RecordDescription<OrchestratorStartedAnswer>& describe(records::Tag<OrchestratorStartedAnswer>) {
  using R = OrchestratorStartedAnswer;
  static const auto description = records::RecordDescription<R>("OrchestratorStartedAnswer")
                                      .offered_only<std::string>("kind")
                                      .offered_enum({kOrchestratorStartedKind})
                                      .offered_required()
                                      .required("jobId", &R::job_id)
                                      .offered_only<std::string>("status")
                                      .offered_enum({std::string(kJobRunning)})
                                      .offered_required()
                                      .offered_only<std::string>("source")
                                      .offered_enum({kOrchestratorSource})
                                      .offered_required()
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
                                      .offered_only<std::string>("source")
                                      .offered_enum({kOrchestratorSource})
                                      .offered_required()
                                      .required("outcomeIntent", &R::outcome_intent)
                                      .required("projectFolder", &R::project_folder)
                                      .optional("blocker", &R::blocker)
                                      .optional("threadId", &R::thread_id)
                                      .optional("windowLabel", &R::window_label)
                                      .required("rounds", &R::rounds)
                                      .required("wakes", &R::wakes)
                                      .required("usage", &R::usage)
                                      .optional("pauseReason", &R::pause_reason)
                                      .required("hasSeal", &R::has_seal)
                                      .optional("diskPulse", &R::disk_pulse);
  return description;
}

OrderedJson orchestrator_started_answer_json(const OrchestratorStartedAnswer& answer) {
  OrderedJson out = OrderedJson::object();
  out["kind"] = kOrchestratorStartedKind;
  out["jobId"] = answer.job_id;
  out["status"] = kJobRunning;
  out["source"] = kOrchestratorSource;
  out["threadId"] = answer.thread_id;
  out["threadIdB"] = answer.thread_id_b;
  return out;
}

Json orchestrator_job_report_json(const OrchestratorJobReport& report) { return report_json<Json>(report); }

OrderedJson orchestrator_job_report_ordered_json(const OrchestratorJobReport& report) {
  return report_json<OrderedJson>(report);
}

OrderedJson orchestrator_job_wakes_report_json(const OrchestratorJobWakesReport& report) {
  OrderedJson out = OrderedJson::object();
  out["jobId"] = report.job_id;
  out["wakes"] = wakes_json<OrderedJson>(report.wakes);
  out["usage"] = usage_totals_json<OrderedJson>(report.usage);
  return out;
}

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

void emit_orchestrator_finished(ports::EventSink& events, const ports::WindowDirectory* windows,
                             OrchestratorJobReport&& report) {
  const std::optional<std::string> window_label = report.window_label;
  (void)events.emit(kOrchestratorFinishedEvent, report_json<Json>(report));
  present_report_window(windows, window_label);
}

}  // namespace quorvex::orchestrator::table

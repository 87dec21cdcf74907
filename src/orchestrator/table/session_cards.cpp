#include "orchestrator/table/session_cards.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "brain/brain_notices.h"
#include "brain/brain_notify_event.h"
#include "brain/thread_titles.h"
#include "brain/turn_append.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::orchestrator::table {
namespace {

void report_failure(const std::string& reason) {
  std::fprintf(stderr, "[roduzazed] failed to keep a session card: %s\n", reason.c_str());
}

bool is_start(const SessionCard& card) { return trimmed(card.status) == "started"; }
bool is_resumed(const SessionCard& card) { return trimmed(card.status) == "resumed"; }

// The trimmed text, none when blank.
std::optional<std::string> shown_text(std::string_view text) {
  if (is_blank(text)) return std::nullopt;
  return trimmed(text);
}

}  // namespace

const records::RecordDescription<SessionCardUsage>& describe(records::Tag<SessionCardUsage>) {
  using R = SessionCardUsage;
  static const auto description = records::RecordDescription<R>("SessionCardUsage")
                                      .required("prompt_tokens", &R::prompt_tokens)
                                      .required("completion_tokens", &R::completion_tokens)
                                      .required("cached_tokens", &R::cached_tokens)
                                      .required("total_tokens", &R::total_tokens)
                                      .required("wake_count", &R::wake_count)
                                      .optional("cost", &R::cost)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<SessionCardPayload>& describe(records::Tag<SessionCardPayload>) {
  using R = SessionCardPayload;
  static const auto description = records::RecordDescription<R>("SessionCardPayload")
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .optional("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("hasSeal", &R::has_seal)
                                      .optional("jobKind", &R::job_kind)
                                      .omit_when_absent()
                                      .optional("briefing", &R::briefing)
                                      .omit_when_absent()
                                      .optional("pauseReason", &R::pause_reason)
                                      .omit_when_absent()
                                      .optional("outcomeIntent", &R::outcome_intent)
                                      .omit_when_absent()
                                      .optional("projectFolder", &R::project_folder)
                                      .omit_when_absent()
                                      .optional("usage", &R::usage)
                                      .omit_when_absent();
  return description;
}

std::string session_card_id(const SessionCard& card) {
  return trimmed(card.thread_id) + ":roduzazed-session:" + trimmed(card.job_id) + (is_start(card) ? ":start" : ":bookend");
}

Json session_card_payload(const SessionCard& card) {
  const std::string status = is_blank(card.status) ? std::string("started") : trimmed(card.status);
  const bool resumed = status == "resumed";
  SessionCardPayload payload{status, resumed ? std::string() : trimmed(card.summary), trimmed(card.job_id),
                      trimmed(card.thread_id), card.has_seal};
  payload.job_kind = shown_text(card.job_kind);
  payload.briefing = shown_text(card.briefing);
  if (!resumed && card.pause_reason) payload.pause_reason = shown_text(*card.pause_reason);
  payload.outcome_intent = shown_text(card.outcome_intent);
  payload.project_folder = shown_text(card.project_folder);
  if (!resumed && card.usage && card.usage->total_tokens > 0) {
    const OrchestratorJobUsage& usage = *card.usage;
    payload.usage = SessionCardUsage{usage.prompt_tokens, usage.completion_tokens, usage.cached_tokens,
                              usage.total_tokens,  usage.wake_count,        usage.cost};
  }
  return records::to_json_value(payload);
}

Json session_card_turn_json(const SessionCard& card, const std::string& now) {
  const std::string id = session_card_id(card);
  Json payload = session_card_payload(card);
  std::string content;
  if (!is_resumed(card)) content = !is_blank(card.summary) ? trimmed(card.summary) : trimmed(card.outcome_intent);
  Json metadata{{"createdBy", "roduzazed"},
                {"architectureOwned", true},
                {"specialtyKind", kSessionCardKind},
                {"roduzazedSession", payload}};
  Json event{{"id", id}, {"type", "system"}, {"content", content}, {"createdAt", now}, {"metadata", metadata}};
  return Json{{"id", id},
              {"metadata", Json{{"roduzazedSessionCard", true}}},
              {"startedAt", now},
              {"completedAt", now},
              {"model", "Roduzazed"},
              {"toolCount", 0},
              {"tokenUsage", {{"prompt", 0}, {"completion", 0}, {"total", 0}, {"cached", 0}}},
              {"rawEvents", Json::array({std::move(event)})},
              {"modelCallTraces", Json::array()}};
}

void keep_session_card(const StampPorts& ports, const SessionCard& card) {
  if (is_blank(card.thread_id) || is_blank(card.job_id)) return;
  const std::string folder = trimmed(card.project_folder);
  if (folder.empty()) return;
  auto brain_dir = paths::workspace_brain_dir(ports.paths, std::filesystem::path(folder));
  if (!brain_dir.ok()) return report_failure(brain_dir.error());
  auto store = ports.stores.open(*brain_dir / std::string(paths::kBrainFileName));
  if (!store.ok()) return report_failure(store.error());
  const Json turn = session_card_turn_json(card, now_rfc3339());
  const Status written = is_start(card) ? brain::upsert_brain_turn(**store, trimmed(card.thread_id), turn)
                                        : brain::write_brain_turn_last(**store, card.thread_id, turn);
  if (!written.ok()) return report_failure(written.error());
  if (is_start(card) && !is_blank(card.chat_title)) {
    auto titled = brain::save_generated_thread_title(**store, card.thread_id, card.chat_title);
    if (!titled.ok()) return report_failure(titled.error());
    // The windows' history shows the new title at once, not only after a reload.
    if (titled->has_value()) {
      (void)ports.events.emit(brain::kBrainNotifyEvent,
                              records::to_json_value(brain::ThreadMetaUpdatedNotice{{}, **titled}));
    }
  }
}

void keep_session_card_in_context(const ControllerContext& context, SessionCard card) {
  if (context.stores == nullptr || context.paths == nullptr) return;
  StampPorts ports{*context.stores, *context.paths, context.events, context.windows};
  queue_orchestrator_thread_write(context, [ports, card = std::move(card)] { keep_session_card(ports, card); });
}

void keep_job_report_card(const ControllerContext& context, const OrchestratorJobReport& report) {
  std::optional<std::string> thread = report.thread_id;
  if (!thread || is_blank(*thread)) thread = orchestrator_job_thread_id(context.controller, report.job_id);
  if (!thread) return;
  SessionCard card;
  card.thread_id = *thread;
  card.job_id = report.job_id;
  card.status = report.status;
  card.summary = !report.summary.empty() ? report.summary : report.blocker.value_or(std::string());
  card.outcome_intent = report.outcome_intent;
  card.project_folder = report.project_folder;
  card.pause_reason = report.pause_reason;
  card.has_seal = report.has_seal;
  card.usage = report.usage;
  keep_session_card_in_context(context, std::move(card));
}

}  // namespace quorvex::orchestrator::table

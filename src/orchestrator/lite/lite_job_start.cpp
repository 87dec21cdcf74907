#include "orchestrator/lite/lite_job_start.h"

#include <ctime>
#include <filesystem>
#include <utility>

#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "llm/provider_settings.h"
#include "records/loose_readers.h"
#include "orchestrator/host/lent_turn_thread.h"
#include "orchestrator/lite/lite_job.h"
#include "orchestrator/lite/lite_job_loop.h"
#include "orchestrator/lite/lite_handback_terms.h"
#include "orchestrator/table/session_cards.h"
#include "registry/window_routing.h"
#include "support/text.h"
#include "support/uuid.h"
#include "workspace/visible_files_check.h"

namespace quorvex::orchestrator::lite {
namespace {

std::optional<std::string> non_blank_trimmed(const std::optional<std::string>& text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return trimmed(*text);
}

// The window's tool preferences, read once for every coding turn of the job: a value that is no
// object reads as none.
records::WakeToolPrefs read_wake_tool_prefs(const std::optional<Json>& given) {
  return given ? records::read_loose_record<records::WakeToolPrefs>(*given) : records::WakeToolPrefs{};
}

// What the start filed, taken back when the job's task cannot run.
struct FiledLiteJob {
  const host::OrchestratorHostServices& services;
  std::string job_id;
  std::string thread_id;
  bool windows_bound = false;
  bool gate_registered = false;

  void take_back() const {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    if (windows_bound) {
      registry::unbind_job_window(routing, job_id);
      registry::unbind_thread_window(routing, thread_id);
    }
    if (gate_registered) orchestrator::table::remove_pause_gate(services.controller->gates, job_id);
    orchestrator::table::forget_orchestrator_job(host::controller_context_of(services), job_id);
  }
};

}  // namespace

std::string lite_receipt_path(std::chrono::system_clock::time_point now, std::string_view job_id) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  const std::size_t written = std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%SZ", &utc);
  std::string compact;
  for (char c : job_id) {
    if (c != '-') compact += c;
  }
  std::string path(kHandbackFolder);
  path += '/';
  path.append(stamp, written);
  path += '_';
  path += compact.substr(0, 8);
  path += ".md";
  return path;
}

const records::RecordDescription<LiteStartedAnswer>& describe(records::Tag<LiteStartedAnswer>) {
  using R = LiteStartedAnswer;
  static const auto description = records::RecordDescription<R>("LiteStartedAnswer")
                                      .required("kind", &R::kind)
                                      .required("jobId", &R::job_id)
                                      .required("status", &R::status)
                                      .required("source", &R::source)
                                      .required("threadId", &R::thread_id)
                                      .required("jobKind", &R::job_kind);
  return description;
}

runtime::Task<Result<LiteStartedAnswer>> start_orchestrator_lite(LiteStartCall call) {
  const host::OrchestratorHostServices& services = *call.services;
  records::StartRoduzazedLiteRequest& request = call.request;
  const std::string thread_id = trimmed(request.thread_id);
  if (thread_id.empty()) co_return Err(kLiteThreadRequired);
  const std::optional<std::string> window_label = non_blank_trimmed(call.window_label);

  lanes::ChatLaneState& lanes = services.lanes.lanes();
  if (lanes::is_lane_generating(lanes, thread_id)) co_return Err(kLiteChatGenerating);
  if (std::optional<std::string> live = orchestrator::table::find_live_job_for_thread(*services.controller, thread_id)) {
    co_return Err("This chat already has a live Roduzazed job (" + *live + ").");
  }

  const std::optional<std::string> fallback = non_blank_trimmed(request.workspace_root);
  if (fallback) {
    Result<std::optional<std::string>> resolved = lanes::resolve_chat_folder(lanes, thread_id, fallback);
    if (!resolved.ok()) co_return Err(resolved.error());
  }
  std::string project_folder;
  if (std::optional<records::ChatBinding> binding = lanes::binding_for_chat(lanes, thread_id);
      binding && !is_blank(binding->main.folder)) {
    project_folder = binding->main.folder;
  } else if (fallback) {
    project_folder = *fallback;
  } else {
    co_return Err(kLiteNeedsFolder);
  }

  Result<llm::RoduzazedLlmSettings> settings = llm::resolve_roduzazed_llm_settings(
      request.api_key, request.model, request.provider, request.endpoint, request.byok_key);
  if (!settings.ok()) co_return Err(settings.error());

  const std::string trigger = trimmed(request.trigger_query);
  const std::string job_id = new_uuid_v4();
  const std::string receipt_path = lite_receipt_path(std::chrono::system_clock::now(), job_id);
  auto look = [folder = project_folder] { return workspace::has_visible_files_in_folder(std::filesystem::path(folder)); };
  const bool existing_project = co_await services.runtime.run_blocking(std::move(look));

  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  orchestrator::table::register_orchestrator_job(
      context, orchestrator::table::JobRegistration{job_id, trigger, project_folder, window_label, "vantor_host", "lite"});
  FiledLiteJob filed{services, job_id, thread_id};
  orchestrator::table::set_orchestrator_job_briefing(context, job_id, trigger, std::nullopt);
  orchestrator::table::set_orchestrator_job_handback_terms(context, job_id, "", "", "", receipt_path);
  orchestrator::table::bind_orchestrator_job_thread(context, job_id, thread_id);
  if (window_label) {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    registry::bind_job_window(routing, job_id, *window_label);
    registry::bind_thread_window(routing, thread_id, *window_label);
    registry::mark_host_turn_ready(routing, *window_label, project_folder);
    filed.windows_bound = true;
  }

  Result<orchestrator::table::LiveJobRegistration> live =
      orchestrator::table::register_live_orchestrator_job(services.controller->gates, job_id);
  if (!live.ok()) {
    filed.take_back();
    co_return Err(live.error());
  }
  filed.gate_registered = true;

  LiteStanding standing;
  standing.outcome_intent = trigger;
  standing.briefing = trigger;
  standing.receipt_path = receipt_path;
  standing.existing_project = existing_project;
  LiteJob job{call.services, job_id,        thread_id, project_folder, std::move(settings).value(),
              read_wake_tool_prefs(request.wake_tool_prefs), std::move(live).value()};
  std::shared_ptr<LiteStartWatch> watch;
  if (call.answer_when_under_way) job.start_watch = watch = std::make_shared<LiteStartWatch>();

  // The chat shows the user's request from the start, and after a reload or a restart;
  // written before the job runs, so that it stands above every card and turn of the job.
  orchestrator::table::SessionCard start_card;
  start_card.thread_id = thread_id;
  start_card.job_id = job_id;
  start_card.status = "started";
  start_card.job_kind = "lite";
  start_card.summary = trigger;
  start_card.outcome_intent = trigger;
  start_card.briefing = trigger;
  start_card.project_folder = project_folder;
  start_card.chat_title = trigger;
  orchestrator::table::keep_session_card_in_context(context, std::move(start_card));

  orchestrator::table::file_orchestrator_job_task(*services.controller, job_id, orchestrator::table::RunTaskHandle{});
  auto task = [job = std::move(job), standing = std::move(standing)]() mutable {
    return run_orchestrator_lite_job(std::move(job), std::move(standing));
  };
  if (!host::spawn_on_lent_turn_thread(services, std::move(task))) {
    orchestrator::table::release_orchestrator_job_task(*services.controller, job_id);
    filed.take_back();
    co_return Err("Roduzazed job could not start: the application is shutting down.");
  }
  if (watch) {
    co_await watch->settled().cancelled();
    if (std::optional<std::string> failure = watch->failure()) co_return Err(std::move(*failure));
  }
  co_return LiteStartedAnswer{.job_id = job_id, .thread_id = thread_id};
}

}  // namespace quorvex::orchestrator::lite

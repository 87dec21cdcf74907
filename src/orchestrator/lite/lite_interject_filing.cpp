#include "orchestrator/lite/lite_interject_filing.h"

#include <optional>
#include <string>
#include <utility>

#include "agent/start/turn_starter.h"
#include "orchestrator/lite/lite_interject_turn.h"
#include "orchestrator/lite/lite_interjection.h"
#include "orchestrator/table/lite_interjections.h"
#include "support/text.h"
#include "support/time.h"
#include "support/uuid.h"

namespace quorvex::orchestrator::lite {
namespace {

struct LiteJobFacts {
  std::optional<std::string> thread_id;
  std::string project_folder;
  std::string kind;
  std::string status;
};

}  // namespace

runtime::Task<Status> file_lite_interjection(std::shared_ptr<const host::OrchestratorHostServices> shared,
                                             records::InterjectRoduzazedLiteRequest request) {
  const host::OrchestratorHostServices& services = *shared;
  const std::string job_id = trimmed(request.job_id);
  const std::string text = trimmed(request.text);
  if (job_id.empty()) co_return Err("jobId is required.");
  if (text.empty()) co_return Err("Interject text is required.");

  std::optional<LiteJobFacts> facts;
  {
    auto table = services.controller->jobs.lock_or_fatal();
    auto found = table->find(job_id);
    if (found != table->end()) {
      const orchestrator::table::OrchestratorJobEntry& job = found->second;
      facts = LiteJobFacts{job.thread_id, job.project_folder, job.kind, job.status};
    }
  }
  if (!facts) co_return Err("Roduzazed job is not live.");
  if (trim_white_space(facts->kind) != "lite") co_return Err("Not a Lite takeover.");
  if (facts->status != orchestrator::table::kJobRunning) co_return Err("Roduzazed is not running.");
  if (!facts->thread_id || is_blank(*facts->thread_id)) co_return Err("This takeover has no chat.");
  const std::string thread_id = trimmed(*facts->thread_id);

  Result<llm::RoduzazedLlmSettings> settings = llm::resolve_roduzazed_llm_settings(
      request.api_key, request.model, request.provider, request.endpoint, request.byok_key);
  if (!settings.ok()) co_return Err(settings.error());

  const std::string turn_id = std::string(kLiteInterjectTurnPrefix) + new_uuid_v4();
  const std::string created_at = now_rfc3339();
  if (services.stores) {
    auto store = [&services, folder = facts->project_folder, thread_id, turn_id, text,
                  model = settings->model, created_at] {
      return store_lite_interject_exchange(services.paths, *services.stores, folder, thread_id, turn_id, text,
                                           InterjectAnswer{}, model, created_at);
    };
    Status stored = co_await services.runtime.run_blocking(std::move(store));
    if (!stored.ok()) co_return stored;
  }

  emit_lite_interject_event(services.windows.events,
                            LiteInterjectEvent{"user", job_id, thread_id, turn_id, text, "", request.now, std::nullopt});
  orchestrator::table::push_lite_interjection(*services.controller, job_id, turn_id);
  if (request.now) {
    // Marked before the stop, so the job reads the stopped turn as this interjection's; taken back
    // when no turn was running.
    orchestrator::table::request_lite_interrupt(*services.controller, job_id);
    records::HostChatTurnStopRequest stop;
    stop.thread_id = thread_id;
    Result<bool> stopped = start::TurnStarter::stop(services.lanes, services.windows, stop);
    if (!stopped.ok() || !*stopped) (void)orchestrator::table::take_lite_interrupt(*services.controller, job_id);
  }

  LiteInterjectRun run{shared, job_id, facts->project_folder, thread_id, turn_id, text, created_at, request.now,
                       std::move(settings).value()};
  const bool spawned =
      services.tasks.spawn([run = std::move(run)]() mutable { return lite_interject_turn(std::move(run)); });
  // Unanswered, the user's own words still reach the job, which would otherwise wait for an answer.
  if (!spawned) orchestrator::table::settle_lite_interjection(*services.controller, job_id, turn_id, lite_interject_guidance(text));
  co_return Status{};
}

}  // namespace quorvex::orchestrator::lite

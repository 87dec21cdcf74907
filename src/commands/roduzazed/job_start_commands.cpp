#include "commands/roduzazed/job_start_commands.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "commands/core/respond.h"
#include "commands/core/roduzazed_host_of.h"
#include "llm/provider_settings.h"
#include "orchestrator/host/prep/mise_hook.h"
#include "orchestrator/jobs/job_start.h"
#include "orchestrator/mise/mise_passes.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

std::optional<std::string> label_of(const shell::InvokeCall& call) {
  if (is_blank(call.window_label)) return std::nullopt;
  return trimmed(call.window_label);
}

void answer(shell::InvokeCall& call, const Result<roduzazed::RoduzazedStartedAnswer>& started) {
  if (!started.ok()) {
    call.responder.reject_message(started.error());
    return;
  }
  respond_command_result(call, Result<OrderedJson>(roduzazed::roduzazed_started_answer_json(started.value())));
}

// The host's mise-en-place hook of one job, made on its first call, when the brief names the job's
// project folder; the hook keeps the job's preparation record from call to call.
class JobMiseHook {
 public:
  JobMiseHook(std::shared_ptr<const orchestrator::host::RoduzazedHostServices> services, std::string job_id,
              bool has_openrouter_key)
      : services_(std::move(services)), job_id_(std::move(job_id)), has_openrouter_key_(has_openrouter_key) {}

  orchestrator::host::prep::MiseEnPlaceHook for_folder(const std::string& project_folder) {
    std::lock_guard lock(mutex_);
    if (!hook_) {
      hook_.emplace(services_, job_id_, project_folder, has_openrouter_key_,
                    orchestrator::mise::mise_en_place_passes(services_));
    }
    return *hook_;
  }

 private:
  std::shared_ptr<const orchestrator::host::RoduzazedHostServices> services_;
  std::string job_id_;
  bool has_openrouter_key_ = false;
  std::mutex mutex_;
  std::optional<orchestrator::host::prep::MiseEnPlaceHook> hook_;
};

runtime::Task<Result<orchestrator::run::MiseReceipt>> prepare_fresh_job(std::shared_ptr<JobMiseHook> job,
                                                                        orchestrator::run::FreshStartCall call) {
  const orchestrator::host::prep::MiseEnPlaceHook hook = job->for_folder(call.brief.project_folder);
  orchestrator::host::prep::MiseHookCall prepared;
  prepared.settings = std::move(call.settings);
  prepared.brief = std::move(call.brief);
  prepared.workspace_file_tree = std::move(call.workspace_map);
  prepared.workspace_has_source_files = call.has_source_files;
  prepared.cancel = std::move(call.halt);
  prepared.coding_thread = std::move(call.thread_id);
  prepared.wake_sink = std::move(call.record_wake);
  co_return co_await hook(std::move(prepared));
}

// The host's mise-en-place preparation of a fresh job: the mise-en-place passes run by the host's hook.
orchestrator::jobs::FreshStartHookOf roduzazed_fresh_start_hook_of(
    std::shared_ptr<const orchestrator::host::RoduzazedHostServices> services) {
  return [services](const std::string& job_id, const llm::RoduzazedLlmSettings&,
                    bool has_openrouter_key) -> orchestrator::run::FreshStartHook {
    auto job = std::make_shared<JobMiseHook>(services, job_id, has_openrouter_key);
    return [job](orchestrator::run::FreshStartCall call) { return prepare_fresh_job(job, std::move(call)); };
  };
}

}  // namespace

runtime::Task<void> roduzazed_start(shell::InvokeCall call, records::stored::StartRoduzazedRequest request) {
  Result<llm::RoduzazedLlmSettings> settings = llm::resolve_roduzazed_llm_settings(
      request.api_key, request.model, request.provider, request.endpoint, request.byok_key);
  if (!settings.ok()) {
    call.responder.reject_message(settings.error());
    co_return;
  }
  std::shared_ptr<const orchestrator::host::RoduzazedHostServices> services = roduzazed_host_services(*call.app);
  orchestrator::jobs::StartJobCall start{services, label_of(call), std::move(request), std::move(settings).value(),
                                         roduzazed_fresh_start_hook_of(services)};
  answer(call, co_await orchestrator::jobs::start_roduzazed_job(std::move(start)));
}

runtime::Task<void> roduzazed_resume_job(shell::InvokeCall call, records::stored::ResumeRoduzazedJobRequest request) {
  Result<llm::RoduzazedLlmSettings> settings = llm::resolve_roduzazed_llm_settings(
      request.api_key, request.model, request.provider, request.endpoint, request.byok_key);
  if (!settings.ok()) {
    call.responder.reject_message(settings.error());
    co_return;
  }
  orchestrator::jobs::ResumeJobCall resume{roduzazed_host_services(*call.app), label_of(call), std::move(request),
                                           std::move(settings).value()};
  answer(call, co_await orchestrator::jobs::resume_roduzazed_job(std::move(resume)));
}

}  // namespace quorvex::commands

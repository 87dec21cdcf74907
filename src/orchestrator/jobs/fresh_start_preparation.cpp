#include "orchestrator/jobs/fresh_start_preparation.h"

#include <mutex>
#include <optional>
#include <utility>

#include "orchestrator/host/prep/mise_hook.h"
#include "orchestrator/mise/mise_passes.h"

namespace quorvex::orchestrator::jobs {
namespace {

// One job's hook, made on its first call for the brief's project folder.
class JobMiseHook {
 public:
  JobMiseHook(std::shared_ptr<const host::OrchestratorHostServices> services, std::string job_id,
              bool has_openrouter_key)
      : services_(std::move(services)), job_id_(std::move(job_id)), has_openrouter_key_(has_openrouter_key) {}

  host::prep::MiseEnPlaceHook for_folder(const std::string& project_folder) {
    std::lock_guard lock(mutex_);
    if (!hook_) {
      hook_.emplace(services_, job_id_, project_folder, has_openrouter_key_, mise::mise_en_place_passes(services_));
    }
    return *hook_;
  }

 private:
  std::shared_ptr<const host::OrchestratorHostServices> services_;
  std::string job_id_;
  bool has_openrouter_key_ = false;
  std::mutex mutex_;
  std::optional<host::prep::MiseEnPlaceHook> hook_;
};

runtime::Task<Result<run::MiseReceipt>> prepare_fresh_job(std::shared_ptr<JobMiseHook> job, run::FreshStartCall call) {
  const host::prep::MiseEnPlaceHook hook = job->for_folder(call.brief.project_folder);
  host::prep::MiseHookCall prepared;
  prepared.settings = std::move(call.settings);
  prepared.brief = std::move(call.brief);
  prepared.workspace_file_tree = std::move(call.workspace_map);
  prepared.workspace_has_source_files = call.has_source_files;
  prepared.cancel = std::move(call.halt);
  prepared.coding_thread = std::move(call.thread_id);
  prepared.wake_sink = std::move(call.record_wake);
  co_return co_await hook(std::move(prepared));
}

}  // namespace

run::FreshStartHook fresh_start_preparation(std::shared_ptr<const host::OrchestratorHostServices> services,
                                            std::string job_id, bool has_openrouter_key) {
  auto job = std::make_shared<JobMiseHook>(std::move(services), std::move(job_id), has_openrouter_key);
  return [job](run::FreshStartCall call) { return prepare_fresh_job(job, std::move(call)); };
}

}  // namespace quorvex::orchestrator::jobs

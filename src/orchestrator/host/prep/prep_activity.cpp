// The scaffold step of a job's preparation as the host runs it: the window hears that it runs and how
// it ended, the job's cancellation is raced against it, and the chat's map is minted again after it.

#include <utility>

#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/prep/prep_activity_notice.h"
#include "orchestrator/host/prep/scaffold_preparation.h"
#include "records/record_json.h"
#include "paths/same_path.h"
#include "registry/window_routing.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"
#include "runtime/timer.h"

namespace quorvex::orchestrator::host {
namespace {

constexpr std::string_view kOutsideProjectFolder = "Framework scaffold runs only in the job's project folder: ";

// The scaffold writes into, and runs its generator in, the chat's folder: it must be the job's project
// folder when the job names one.
Status check_scaffold_in_project(const OrchestratorHostServices& services, const std::string& job_id,
                                 const std::string& thread_id) {
  if (!services.controller) return {};
  const std::string project = orchestrator::table::orchestrator_job_intent_and_folder(*services.controller, job_id).second;
  if (is_blank(project)) return {};
  auto folder = workspace::bound_main_folder(services.lanes, trimmed(thread_id));
  if (!folder.ok()) return {};  // the scaffold step reports the binding itself
  if (!paths::is_same_path(*folder, std::filesystem::path(trimmed(project)))) {
    return Err(std::string(kOutsideProjectFolder) + folder->string());
  }
  return {};
}

void notify_scaffold(const OrchestratorHostServices& services, const std::string& job_id, const std::string& thread_id,
                     const std::string& framework, std::string_view phase) {
  PrepActivityNotice notice{job_id, thread_id, "scaffold", std::string(phase), framework, std::nullopt, std::nullopt};
  host::notify_window(services, "prep_activity", records::to_json_value(notice));
}

runtime::Task<Result<PrepActivityOutcome>> run_prep_activity(std::shared_ptr<const OrchestratorHostServices> services,
                                                             std::string job_id, std::string thread_id,
                                                             std::string framework, std::string framework_root,
                                                             runtime::CancellationToken token) {
  registry::WindowRouting& routing = services->windows.dispatch.routing();
  std::optional<std::string> window = registry::lookup_thread_window(routing, thread_id);
  if (!window) window = registry::lookup_job_window(routing, job_id);

  notify_scaffold(*services, job_id, thread_id, framework, "running");
  Result<std::string> summary = Err(std::string(host::kPrepCancelled));
  if (Status inside = check_scaffold_in_project(*services, job_id, thread_id); !inside.ok()) {
    summary = Err(inside.error());
  } else {
    auto scaffolding = prep::execute_prep_framework(services, thread_id, framework, framework_root, window);
    std::optional<Result<std::string>> scaffolded = co_await runtime::until_cancelled(token, std::move(scaffolding));
    if (scaffolded) summary = std::move(*scaffolded);
  }
  if (!summary.ok()) {
    notify_scaffold(*services, job_id, thread_id, framework, "error");
    co_return Err(summary.error());
  }
  notify_scaffold(*services, job_id, thread_id, framework, "done");

  auto minting = host::await_nonblank_chat_workspace_map(*services, thread_id, "");
  Result<workspace::WorkspaceMap> map = co_await std::move(minting);
  if (!map.ok()) co_return Err(map.error());
  co_return PrepActivityOutcome{std::move(summary).value(), std::move(map->workspace_file_tree),
                                map->workspace_has_source_files};
}

}  // namespace

runtime::Task<Result<PrepActivityOutcome>> HostBackend::prep_activity(std::string job_id, std::string thread_id,
                                                                      std::string framework,
                                                                      std::string framework_root,
                                                                      std::string scaffold_command,
                                                                      ProviderSettingsArg settings,
                                                                      runtime::CancellationToken token) const {
  (void)scaffold_command;  // the receipt's description of the step; the host carries the step out itself
  (void)settings;
  return run_prep_activity(services_, std::move(job_id), std::move(thread_id), std::move(framework),
                           std::move(framework_root), std::move(token));
}

}  // namespace quorvex::orchestrator::host

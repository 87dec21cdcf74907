#include "orchestrator/host/prep/mise_hook.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "agent/core/deposit_block_json.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/tools/desktop_tool_executor.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/roduzazed_skills.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::orchestrator::host::prep {

records::HostTurnLlmOverlay research_provider_settings(const std::string& api_key, const std::string& model,
                                                       const std::optional<std::string>& endpoint) {
  records::HostTurnLlmOverlay overlay;
  overlay.api_key = api_key;
  overlay.model = model;
  overlay.byok_key = "";
  const bool custom = endpoint && !is_blank(*endpoint);
  if (!custom) {
    overlay.provider = "openrouter";
    overlay.open_router_provider = llm::default_provider_preferences();
  } else {
    overlay.provider = "openai_compatible";
    overlay.endpoint = *endpoint;
    if (llm::is_house_endpoint(*endpoint)) overlay.open_router_provider = llm::default_provider_preferences();
  }
  return overlay;
}

runtime::Task<Result<workspace::WorkspaceMap>> rebuild_salience_map(
    std::shared_ptr<const OrchestratorHostServices> services, std::string project_folder, std::string text,
    runtime::CancellationToken cancel) {
  if (cancel.is_cancelled()) co_return Err(std::string(kPrepCancelled));
  const tools::AgentToolHost host = agent_tool_host(*services);
  auto job = [host, project_folder = std::move(project_folder),
              text = std::move(text)]() -> Result<workspace::WorkspaceMap> {
    try {
      const std::filesystem::path root(project_folder);
      workspace::WorkspaceMapOptions options;
      options.label = root.filename().string();
      options.empty_as_tree = true;
      return workspace::mint_workspace_map(host.paths, *host.concern_snapshots, root, text, "", options, {},
                                           host.policies.get());
    } catch (const std::exception& failure) {
      return Err(std::string(failure.what()));
    }
  };
  Result<workspace::WorkspaceMap> map = co_await services->runtime.run_blocking(std::move(job));
  if (!map.ok()) co_return Err(map.error());
  if (is_blank(map->workspace_file_tree)) co_return Err(std::string(kEmptySalienceMap));
  co_return std::move(map).value();
}

MiseCallbacks mise_callbacks(std::shared_ptr<const OrchestratorHostServices> services, std::string job_id,
                             std::optional<std::string> coding_thread, std::string api_key, std::string model,
                             std::optional<std::string> endpoint, std::string project_folder) {
  MiseCallbacks callbacks;
  callbacks.research = [services, job_id, coding_thread, api_key, model, endpoint](
                           MiseResearchRequest request,
                           runtime::CancellationToken cancel) -> runtime::Task<Result<WorkspaceResearch>> {
    const HostBackend backend(services);
    return backend.research_workspace(job_id, coding_thread.value_or(""), std::move(request.paths_to_read),
                                      std::move(request.search_repo_for_strings), std::move(request.web_queries),
                                      std::move(request.codebase_questions),
                                      research_provider_settings(api_key, model, endpoint), std::move(cancel));
  };
  callbacks.rebuild_map = [services, project_folder](std::string text, runtime::CancellationToken cancel) {
    return rebuild_salience_map(services, project_folder, std::move(text), std::move(cancel));
  };
  return callbacks;
}

MiseEnPlaceHook::MiseEnPlaceHook(std::shared_ptr<const OrchestratorHostServices> services, std::string job_id,
                                 std::string project_folder, bool has_openrouter_key, MisePasses passes)
    : shared_(std::make_shared<Shared>()) {
  shared_->services = std::move(services);
  shared_->job_id = std::move(job_id);
  shared_->project_folder = std::move(project_folder);
  shared_->has_openrouter_key = has_openrouter_key;
  shared_->passes = std::move(passes);
}

runtime::Task<Result<MiseOutcome>> MiseEnPlaceHook::operator()(MiseHookCall call) const {
  return run(shared_, std::move(call));
}

runtime::Task<Result<MiseOutcome>> MiseEnPlaceHook::run(std::shared_ptr<Shared> shared, MiseHookCall call) {
  const OrchestratorHostServices& services = *shared->services;
  MiseCallbacks callbacks = mise_callbacks(shared->services, shared->job_id, call.coding_thread,
                                           call.settings.api_key, call.settings.model, call.settings.base_url,
                                           shared->project_folder);

  MisePassInput input;
  input.api_key = call.settings.api_key;
  input.model = call.settings.model;
  input.endpoint = call.settings.base_url;
  input.project_folder = shared->project_folder;
  input.brain_root = call.brief.brain_root;
  if (!is_blank(call.brief.brain_root)) {
    input.artifacts_root = trimmed(call.brief.brain_root);
  } else {
    auto job = [&services, folder = shared->project_folder]() -> Result<std::filesystem::path> {
      try {
        return paths::workspace_brain_data_dir(services.paths, std::filesystem::path(folder));
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    Result<std::filesystem::path> brain = co_await services.runtime.run_blocking(std::move(job));
    if (!brain.ok()) co_return Err(std::string(kNoArtifactsFolder) + brain.error());
    input.artifacts_root = brain->string();
  }
  input.outcome_intent = call.brief.outcome_intent;
  input.notes_for_coding_agent_supervisor = call.brief.notes_for_coding_agent_supervisor;
  {
    const tools::AgentToolHost host = agent_tool_host(services);
    auto job = [host, folder = shared->project_folder]() -> std::string {
      try {
        auto skill = orchestrator::load_roduzazed_design_skill(host.paths, folder, host.policies.get());
        return skill.ok() ? std::move(skill).value() : std::string();
      } catch (const std::exception&) {
        return std::string();
      }
    };
    input.design_skill = co_await services.runtime.run_blocking(std::move(job));
  }
  input.has_openrouter_key = shared->has_openrouter_key;
  input.workspace_file_tree = call.workspace_file_tree;
  input.workspace_has_source_files = call.workspace_has_source_files;
  input.wake_sink = call.wake_sink;
  {
    std::lock_guard lock(shared->state_mutex);
    input.state = shared->state;
  }

  Result<MiseOutcome> passed = Err(std::string("Roduzazed mise en place passes are not available."));
  if (shared->passes) {
    auto passing = shared->passes(input, std::move(callbacks), shared->job_id, call.cancel, call.coding_thread);
    passed = co_await std::move(passing);
  }
  {
    std::lock_guard lock(shared->state_mutex);
    shared->state = std::move(input.state);
  }
  if (!passed.ok()) co_return Err(passed.error());
  MiseOutcome outcome = std::move(passed).value();

  if (!outcome.schema_paths.empty()) {
    const std::string thread = trimmed(call.coding_thread.value_or(""));
    if (thread.empty()) co_return Err(std::string(kSchemaWithoutCodingThread));
    const tools::AgentToolHost host = agent_tool_host(services);
    auto job = [&services, host, thread, paths = outcome.schema_paths]() -> Result<tools::SealedBodies> {
      try {
        if (!host.index_locks) return Err(std::string(kNoIndexLocks));
        return tools::seal_inspected_bodies(tools::workspace_paths_read(workspace_tool_services(host)), services.lanes, thread, paths,
                                            std::nullopt);
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    Result<tools::SealedBodies> sealed = co_await services.runtime.run_blocking(std::move(job));
    if (!sealed.ok()) co_return Err(std::string(kSchemaNotSeated) + sealed.error());
    for (Json& block : tools::write_sealed_blocks(sealed->blocks)) outcome.current_versions.push_back(std::move(block));
  }
  for (std::optional<std::string>* text : {&outcome.outcome_intent, &outcome.salience_query}) {
    if (*text && is_blank(**text)) text->reset();
  }
  co_return outcome;
}

}  // namespace quorvex::orchestrator::host::prep

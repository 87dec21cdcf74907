#include "orchestrator/mise/mise_passes.h"

#include <utility>

#include "orchestrator/mise/mise_artifacts.h"
#include "orchestrator/mise/mockup_vision.h"
#include "orchestrator/mise/style_seal.h"
#include "orchestrator/mise/visual_surfaces.h"
#include "orchestrator/mise/world_recon.h"
#include "llm/provider_retry.h"
#include "platform/host_platform_facts.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {
namespace {

namespace stored = records::stored;

MiseCallContext call_context(const MiseSettings& settings, const std::string& job_id,
                             const std::optional<std::string>& coding_thread_id, runtime::CancellationToken cancel,
                             WakeSink wake_sink) {
  MiseCallContext context;
  context.api_key = settings.api_key;
  context.model = settings.model;
  context.endpoint = settings.endpoint;
  context.referer = settings.referer;
  context.openrouter_url = settings.openrouter_url;
  context.transfers = settings.transfers;
  context.job_id = job_id;
  context.coding_thread_id = coding_thread_id;
  context.cancel = std::move(cancel);
  context.wake_sink = std::move(wake_sink);
  context.attempt_time_limit = settings.attempt_time_limit;
  return context;
}

KeeperRequest keeper_request(std::string_view prompt, const MiseTask& task, Json schema) {
  return KeeperRequest{{llm::new_chat_message("user", format_recon_prompt(prompt, task.raw_task, task.notes))},
                       std::move(schema)};
}

// The world record of the keepers, asked for what the record does not hold yet; the answers are
// stored in the record. A failed design-tropes keeper counts as no tropes unless the job stopped.
runtime::Task<Result<stored::WorldRecon>> world_reconnaissance(const MiseCallContext& context, const MiseTask& task,
                                                               stored::MisePrepRecord& record) {
  if (record.keeper1 && record.keeper4) co_return merge_world_recon(*record.keeper1, record.keeper4);
  KeeperRequest truth = keeper_request(kOutcomeTruthPrompt, task, build_keeper1_schema());
  KeeperRequest tropes = keeper_request(kDesignTropesPrompt, task, build_keeper4_schema());
  WorldReconAnswers answers = co_await run_world_recon_keepers(context, record, std::move(truth), std::move(tropes));
  if (answers.truth.ok()) record.keeper1 = answers.truth.value();
  if (answers.tropes.ok()) {
    record.keeper4 = std::move(answers.tropes.value().design_tropes_to_avoid);
  } else if (answers.tropes.error() != llm::kStoppedError && !context.cancel.is_cancelled()) {
    record.keeper4 = std::vector<records::DesignTropeEntry>();
  }
  if (!answers.truth.ok()) co_return Err(std::string(kKeeper1FailedPrefix) + answers.truth.error());
  co_return merge_world_recon(*record.keeper1, record.keeper4);
}

// The trimmed body of a mockup vision slot; empty when none.
std::string mockup_text_of(const stored::MisePrepRecord& record) {
  const records::ProseOut* vision = record.mockup_vision.value();
  return vision == nullptr ? std::string() : trimmed(vision->body);
}

// The mockup text of the job: the stored mockup vision, or the pass's when it is needed and not
// stored. A slot left without a body (none, or a blank body) is asked again while a mockup is
// needed: an empty answer is never kept as the answer.
runtime::Task<Result<std::string>> mockup_vision(const MiseCallContext& context, const MiseTask& task,
                                                 const stored::WorldRecon& world, bool needed,
                                                 stored::MisePrepRecord& record) {
  if (needed && record.mockup_vision.computed() && mockup_text_of(record).empty()) record.mockup_vision.reset();
  if (!record.mockup_vision.computed()) {
    if (!needed) {
      record.mockup_vision.set_none();
      co_return std::string();
    }
    Result<std::string> made =
        co_await run_mockup_vision_pass(task.raw_task, world.what_should_be_true, world.design_tropes, context, record);
    if (!made.ok()) co_return Err(made.error());
  }
  std::string text = mockup_text_of(record);
  if (needed && text.empty()) {
    record.mockup_vision.reset();
    co_return Err(std::string(kMockupEmptyScene));
  }
  co_return text;
}

// The surfaces of the job: the stored list, or the pass's when there is a mockup text; none without.
runtime::Task<Result<std::vector<records::VisualSurfaceName>>> visual_surfaces(const MiseCallContext& context,
                                                                              const MiseTask& task,
                                                                              const stored::WorldRecon& world,
                                                                              const std::string& mockup_text,
                                                                              stored::MisePrepRecord& record) {
  if (const auto* surfaces = record.visual_surfaces.value()) co_return *surfaces;
  if (record.visual_surfaces.is_none()) co_return std::vector<records::VisualSurfaceName>();
  if (mockup_text.empty()) {
    record.visual_surfaces.set_none();
    co_return std::vector<records::VisualSurfaceName>();
  }
  Result<std::vector<records::VisualSurfaceName>> named =
      co_await run_visual_surfaces_pass(task.raw_task, world.what_should_be_true, mockup_text, context);
  if (!named.ok()) co_return Err(named.error());
  record.visual_surfaces.set(named.value());
  co_return std::move(named).value();
}

// The mockup text, then one line per surface: its name and, when given, its responsibilities.
std::string vision_text_of(const std::string& mockup_text, const std::vector<records::VisualSurfaceName>& surfaces) {
  std::string text = mockup_text;
  for (const records::VisualSurfaceName& surface : surfaces) {
    if (!text.empty()) text += '\n';
    text += trimmed(surface.name);
    const std::string responsibilities = trimmed(surface.responsibilities);
    if (!responsibilities.empty()) text += ' ' + responsibilities;
  }
  return text;
}

std::optional<std::string> non_blank_trimmed(const std::string& text) {
  if (is_blank(text)) return std::nullopt;
  return trimmed(text);
}

}  // namespace

runtime::Task<Result<MiseOutcome>> run_mise_en_place_passes(runtime::Runtime& runtime, WakeSink wake_sink,
                                                            MiseSettings settings, MiseTask task, std::string job_id,
                                                            runtime::CancellationToken cancel,
                                                            stored::MisePrepRecord& record,
                                                            std::optional<std::string> coding_thread_id,
                                                            MapRebuild rebuild) {
  if (auto stop = mise_stop_check(cancel)) co_return Err(*stop);
  const MiseCallContext context = call_context(settings, job_id, coding_thread_id, cancel, std::move(wake_sink));

  Result<stored::WorldRecon> world = co_await world_reconnaissance(context, task, record);
  if (!world.ok()) co_return Err(world.error());

  std::string polish;
  if (const stored::PolishInvert* invert = record.polish_invert.value()) {
    polish = render_polish_directives(invert->directives).value_or("");
  }
  const bool mockup_needed = world->has_ui_surface && !task.has_existing_sources;
  if (auto stop = mise_stop_check(cancel)) co_return Err(*stop);

  Result<std::string> mockup = co_await mockup_vision(context, task, *world, mockup_needed, record);
  if (!mockup.ok()) co_return Err(mockup.error());
  Result<std::vector<records::VisualSurfaceName>> surfaces =
      co_await visual_surfaces(context, task, *world, *mockup, record);
  if (!surfaces.ok()) co_return Err(surfaces.error());
  const std::string vision = vision_text_of(*mockup, *surfaces);
  if (auto stop = mise_stop_check(cancel)) co_return Err(*stop);

  std::optional<MapRebuild> given_rebuild;
  if (rebuild) given_rebuild = std::move(rebuild);
  Result<stored::SealedStyleWorld> sealed = co_await seal_style_world(
      record, task.raw_task, vision, task.workspace_map, task.has_existing_sources, std::move(given_rebuild), cancel);
  if (!sealed.ok()) co_return Err(sealed.error());

  MiseOutcome outcome;
  outcome.job_id = job_id;
  outcome.seal_text = sealed->seal_text;
  outcome.map_text = sealed->map_text;
  outcome.polish_directives = non_blank_trimmed(polish);
  if (const records::ProseOut* shown = record.mockup_vision.value()) {
    outcome.first_open = non_blank_trimmed(render_first_open(*shown));
  }
  outcome.surfaces_to_build = non_blank_trimmed(render_surfaces_to_build(*surfaces));
  note_funnel(record);

  outcome.record = build_mise_en_place_record(job_id, task.raw_task, task.notes, record);
  Result<std::filesystem::path> folder =
      co_await write_mise_artifacts(runtime, settings.artifacts_root, outcome.record, context);
  if (!folder.ok()) co_return Err(folder.error());
  outcome.artifact_folder = std::move(folder).value();
  co_return outcome;
}

host::prep::MiseOutcome preparation_result(const MiseOutcome& outcome) {
  const stored::WorldRecon& world = outcome.record.world_recon;
  host::prep::MiseOutcome result;
  result.groundwork = world;
  result.has_ui_surface = world.has_ui_surface;
  result.mock_needed = world.mock_needed;
  result.mock_needed_reason = world.mock_needed_reason;
  result.minimum_inputs_or_data = world.minimum_inputs_or_data;
  result.polish_directives = outcome.polish_directives;
  result.mockup_vision = outcome.first_open;
  result.visual_surfaces = outcome.surfaces_to_build;
  result.schema_paths = outcome.schema_files;
  return result;
}

namespace {

runtime::Task<Result<std::string>> rebuilt_map_text(host::prep::MiseCallbacks::RebuildMap rebuild_map, std::string text,
                                                    runtime::CancellationToken cancel) {
  Result<workspace::WorkspaceMap> map = co_await rebuild_map(std::move(text), std::move(cancel));
  if (!map.ok()) co_return Err(map.error());
  co_return std::move(map->workspace_file_tree);
}

runtime::Task<Result<host::prep::MiseOutcome>> run_for_hook(std::shared_ptr<const host::OrchestratorHostServices> services,
                                                            host::prep::MisePassInput& input,
                                                            host::prep::MiseCallbacks callbacks, std::string job_id,
                                                            runtime::CancellationToken cancel,
                                                            std::optional<std::string> coding_thread) {
  MiseSettings settings;
  settings.api_key = input.api_key;
  settings.model = input.model;
  settings.endpoint = input.endpoint;
  settings.artifacts_root = input.artifacts_root;
  const tools::ProviderAccess& provider = services->turn_services.tools.provider;
  settings.referer = provider.referer;
  settings.openrouter_url = provider.openrouter_url;
  settings.transfers = provider.transfers;
  MiseTask task{input.outcome_intent, input.notes_for_coding_agent_supervisor, input.workspace_file_tree,
                input.workspace_has_source_files};
  MapRebuild rebuild;
  if (callbacks.rebuild_map) {
    rebuild = [rebuild_map = callbacks.rebuild_map](std::string text, runtime::CancellationToken token) {
      return rebuilt_map_text(rebuild_map, std::move(text), std::move(token));
    };
  }
  Result<MiseOutcome> prepared =
      co_await run_mise_en_place_passes(services->runtime, input.wake_sink, std::move(settings), std::move(task),
                                        std::move(job_id), std::move(cancel), input.state, std::move(coding_thread),
                                        std::move(rebuild));
  if (!prepared.ok()) co_return Err(prepared.error());
  co_return preparation_result(*prepared);
}

}  // namespace

host::prep::MisePasses mise_en_place_passes(std::shared_ptr<const host::OrchestratorHostServices> services) {
  return [services](host::prep::MisePassInput& input, host::prep::MiseCallbacks callbacks, std::string job_id,
                    runtime::CancellationToken cancel, std::optional<std::string> coding_thread) {
    return run_for_hook(services, input, std::move(callbacks), std::move(job_id), std::move(cancel),
                        std::move(coding_thread));
  };
}

}  // namespace quorvex::orchestrator::mise

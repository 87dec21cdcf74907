#pragma once
// The host's mise-en-place preparation of a fresh job: the job's preparation passes run with the
// desktop's two callbacks (a workspace research with the job's provider, a rebuild of the project
// folder's workspace map), their preparation state kept from call to call of one hook, and the schema
// files the passes wrote seated into the CURRENT VERSIONS of the job's coding thread A, so the coding
// agent holds their text before its first message.
//
//   MiseEnPlaceHook hook(services, job_id, project_folder, has_openrouter_key, passes);
//   Result<MiseOutcome> outcome = co_await hook(std::move(call));

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "llm/provider_settings.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/table/wake_record.h"
#include "records/stored/mise_artifact.h"
#include "records/stored/mise_prep_record.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::orchestrator::host::prep {

inline constexpr std::string_view kSchemaWithoutCodingThread =
    "Roduzazed schema files were written but no coding thread is bound to inspect them.";
inline constexpr std::string_view kSchemaNotSeated = "Roduzazed could not seat written schema files: ";
inline constexpr std::string_view kEmptySalienceMap = "Salience map rebuild returned an empty workspace map.";
inline constexpr std::string_view kNoArtifactsFolder = "Roduzazed could not find the job's artifacts folder: ";

// One workspace research the passes ask for.
struct MiseResearchRequest {
  std::vector<std::string> paths_to_read;
  std::vector<std::string> search_repo_for_strings;
  std::vector<std::string> web_queries;
  std::vector<std::string> codebase_questions;
};

// The desktop services the passes reach.
struct MiseCallbacks {
  using Research =
      std::function<runtime::Task<Result<WorkspaceResearch>>(MiseResearchRequest, runtime::CancellationToken)>;
  using RebuildMap =
      std::function<runtime::Task<Result<workspace::WorkspaceMap>>(std::string, runtime::CancellationToken)>;
  Research research;
  RebuildMap rebuild_map;
};

// Files each wake record of the passes on the job's wake list.
using MiseWakeSink = std::function<void(orchestrator::table::WakeRecord)>;

// What the passes work from; `state` is the job's preparation record, which the passes leave updated.
struct MisePassInput {
  std::string api_key;
  std::string model;
  std::optional<std::string> endpoint;
  std::string project_folder;
  std::string brain_root;
  std::string artifacts_root;  // the brief's brain folder, else the project's workspace brain folder
  std::string outcome_intent;
  std::string notes_for_coding_agent_supervisor;
  std::string design_skill;
  bool has_openrouter_key = false;
  std::string workspace_file_tree;
  bool workspace_has_source_files = false;
  MiseWakeSink wake_sink;
  records::stored::MisePrepRecord state;
};

// What the passes settled about the job.
struct MiseOutcome {
  std::optional<std::string> outcome_intent;  // a refined intent
  records::stored::WorldRecon groundwork;
  bool skip_research = false;
  bool has_ui_surface = false;
  bool mock_needed = false;
  std::optional<std::string> responsibilities_map;
  std::optional<std::string> polish_directives;
  std::optional<std::string> mockup_vision;
  std::optional<std::string> visual_surfaces;
  std::optional<std::string> recon_research_answers;
  std::optional<std::string> salience_query;
  std::string mock_needed_reason;
  std::vector<std::string> minimum_inputs_or_data;
  std::vector<std::string> schema_paths;  // the schema files the passes wrote
  std::vector<Json> current_versions;     // CURRENT VERSIONS entries for the coding thread
};

// The preparation passes: they update `input.state` in place, also when they fail.
using MisePasses = std::function<runtime::Task<Result<MiseOutcome>>(
    MisePassInput& input, MiseCallbacks callbacks, std::string job_id, runtime::CancellationToken cancel,
    std::optional<std::string> coding_thread)>;

// One call of the hook, as the run loop makes it.
struct MiseHookCall {
  llm::RoduzazedLlmSettings settings;
  OrchestratorBrief brief;
  std::string workspace_file_tree;
  bool workspace_has_source_files = false;
  runtime::CancellationToken cancel;
  std::optional<std::string> coding_thread;  // slot A's chat
  MiseWakeSink wake_sink;
};

// The provider settings of the research callback: no endpoint (or a blank one) is OpenRouter and the
// house endpoint is OpenAI-compatible, both with the default provider preferences; any other endpoint is
// OpenAI-compatible without preferences.
records::HostTurnLlmOverlay research_provider_settings(const std::string& api_key, const std::string& model,
                                                       const std::optional<std::string>& endpoint);

// The research callback of a job: research_workspace with the job's provider on its coding thread.
MiseCallbacks mise_callbacks(std::shared_ptr<const OrchestratorHostServices> services, std::string job_id,
                             std::optional<std::string> coding_thread, std::string api_key, std::string model,
                             std::optional<std::string> endpoint, std::string project_folder);

// The map of the project folder minted again for the text ("cancelled" when the token is; an empty
// map is kEmptySalienceMap).
runtime::Task<Result<workspace::WorkspaceMap>> rebuild_salience_map(
    std::shared_ptr<const OrchestratorHostServices> services, std::string project_folder, std::string text,
    runtime::CancellationToken cancel);

class MiseEnPlaceHook {
 public:
  MiseEnPlaceHook(std::shared_ptr<const OrchestratorHostServices> services, std::string job_id,
                  std::string project_folder, bool has_openrouter_key, MisePasses passes);

  runtime::Task<Result<MiseOutcome>> operator()(MiseHookCall call) const;

 private:
  struct Shared {
    std::shared_ptr<const OrchestratorHostServices> services;
    std::string job_id;
    std::string project_folder;
    bool has_openrouter_key = false;
    MisePasses passes;
    std::mutex state_mutex;
    records::stored::MisePrepRecord state;  // the job's preparation record, for the whole run
  };
  static runtime::Task<Result<MiseOutcome>> run(std::shared_ptr<Shared> shared, MiseHookCall call);
  std::shared_ptr<Shared> shared_;
};

}  // namespace quorvex::orchestrator::host::prep

#pragma once
// The host's mise-en-place preparation of a fresh job, as the run loop calls it: given the job's
// settings and brief, the coding chat's workspace map and the run's halt token, it settles the
// groundwork of the job (and seats its written schema files into its chats) and completes with its
// receipt or a failure text. The run calls it again after a pause that interrupted it was resumed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "llm/provider_settings.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/run/wake/wake_turn.h"
#include "records/stored/mise_artifact.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

struct MiseReceipt {
  std::optional<std::string> outcome_intent;  // a refined intent replaces the brief's when not blank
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
  std::vector<std::string> schema_paths;
  std::vector<Json> current_versions;  // CURRENT VERSIONS entries for the session's deposit
};

struct FreshStartCall {
  llm::RoduzazedLlmSettings settings;
  RoduzazedBrief brief;
  std::string workspace_map;
  bool has_source_files = false;
  runtime::CancellationToken halt;
  WakeRecorder record_wake;
  std::optional<std::string> thread_id;  // the session's coding thread A
};

using FreshStartHook = std::function<runtime::Task<Result<MiseReceipt>>(FreshStartCall)>;

}  // namespace quorvex::orchestrator::run

#pragma once
// The orchestrator's preparation of a fresh job, after the mise-en-place step: the world state
// minted, the framework the groundwork names scaffolded (one retry), the research plan settled and
// the research run, its files folded into the session's CURRENT VERSIONS deposit. Host failures do
// not fail it; a session without a coding thread and a stop of the job do.

#include <optional>
#include <string>

#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/session_record.h"
#include "orchestrator/run/job_run_state.h"
#include "records/stored/mise_artifact.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

inline constexpr const char* kPrepFoundationActor = "prep_foundation";
inline constexpr const char* kPrepResearchActor = "prep_research";
inline constexpr const char* kScaffoldWithoutSources =
    "Scaffold install returned without source files in the workspace map.";

struct JobPrepCall {
  const JobRunJob& job;
  OrchestratorSession& session;
  const records::stored::WorldRecon& groundwork;
  PrepReceipt& receipt;
  bool skip_research = false;
};

runtime::Task<Status> orchestrator_prep(JobPrepCall call);

// A receipt begun from the groundwork, the workspace map and whether the workspace has source files.
PrepReceipt start_prep_receipt(const records::stored::WorldRecon& groundwork, const std::string& workspace_map,
                               bool has_source_files);

}  // namespace quorvex::orchestrator::run

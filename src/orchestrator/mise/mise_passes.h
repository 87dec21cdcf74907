#pragma once
// The mise-en-place passes of a fresh Roduzazed job, run before its coding work starts: the world
// reconnaissance (what must become true for the user, which design tropes to avoid), the mockup
// vision of the finished product, the visual surfaces to build, the sealed style world, the funnel
// note and the artifacts (`miseenplace.json`, `outcome_intent.md`, and `mutation_list.json` when the
// funnel ran) under `roduzazed_mise/<job id>` of the artifacts root.
//
// Every pass result is kept in the job's preparation record, which the caller lends for the run;
// a run with the same record after a failure or a stop skips every pass whose slot is computed.
// Every model call is reported through the wake sink. Failures come back as one text; nothing of a
// failed run is returned but what it left in the record.
//
//   Result<MiseOutcome> prepared = co_await run_mise_en_place_passes(sink, settings, task, job_id,
//                                                                    halt, record, thread, rebuild);

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/host/prep/mise_hook.h"
#include "orchestrator/mise/mise_call.h"
#include "orchestrator/mise/style_seal.h"
#include "records/stored/mise_artifact.h"
#include "records/stored/mise_prep_record.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

inline constexpr std::string_view kKeeper1FailedPrefix =
    "Roduzazed mise world recon \u2014 Keeper 1 (outcome truth) failed: ";
inline constexpr std::string_view kMockupEmptyScene = "mockup vision: empty scene";

// The job's provider, how to reach it, and the folder under which the artifacts go.
struct MiseSettings {
  std::string api_key;
  std::string model;
  std::optional<std::string> endpoint;
  std::string artifacts_root;
  std::string referer;
  std::optional<std::string> openrouter_url;
  http::LoopClient transfers;
  std::chrono::milliseconds attempt_time_limit = llm::kStructuredAttemptTimeLimit;
};

struct MiseTask {
  std::string raw_task;  // the job's outcome intent
  std::string notes;
  std::string workspace_map;
  bool has_existing_sources = false;
};

// What a successful run settled.
struct MiseOutcome {
  std::string job_id;
  records::stored::MiseArtifact record;  // what `miseenplace.json` holds
  std::filesystem::path artifact_folder;
  std::vector<std::string> schema_files;  // these passes write none
  std::string seal_text;
  std::string map_text;
  std::optional<std::string> polish_directives;
  std::optional<std::string> first_open;
  std::optional<std::string> surfaces_to_build;
};

// The artifacts are written on the runtime's blocking pool.
runtime::Task<Result<MiseOutcome>> run_mise_en_place_passes(runtime::Runtime& runtime, WakeSink wake_sink,
                                                            MiseSettings settings, MiseTask task, std::string job_id,
                                                            runtime::CancellationToken cancel,
                                                            records::stored::MisePrepRecord& record,
                                                            std::optional<std::string> coding_thread_id,
                                                            MapRebuild rebuild);  // may be empty

// The passes as the host's mise-en-place hook runs them, reaching the provider the way the job's
// coding turns do.
host::prep::MisePasses mise_en_place_passes(std::shared_ptr<const host::OrchestratorHostServices> services);

// The job's preparation result from the outcome of the passes.
host::prep::MiseOutcome preparation_result(const MiseOutcome& outcome);

}  // namespace quorvex::orchestrator::mise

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
#include "orchestrator/host/prep/mise_hook.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/run/wake/wake_turn.h"
#include "records/stored/mise_artifact.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

// What the passes settled about the job: a refined intent replaces the brief's when not blank, and
// the CURRENT VERSIONS entries go into the session's deposit.
using MiseReceipt = host::prep::MiseOutcome;

struct FreshStartCall {
  llm::RoduzazedLlmSettings settings;
  OrchestratorBrief brief;
  std::string workspace_map;
  bool has_source_files = false;
  runtime::CancellationToken halt;
  WakeRecorder record_wake;
  std::optional<std::string> thread_id;  // the session's coding thread A
};

using FreshStartHook = std::function<runtime::Task<Result<MiseReceipt>>(FreshStartCall)>;

}  // namespace quorvex::orchestrator::run

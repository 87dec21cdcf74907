#pragma once
// Starting and resuming a Roduzazed job on the desktop: everything the start and resume commands do
// once the job's LLM settings are resolved; a fresh job's run prepares it with the mise-en-place
// passes. A job is filed as running only when its run task is
// spawned: a start or resume that fails on the way takes its registration back, and of two resumes
// of one seal only one runs.

#include <memory>
#include <optional>
#include <string>

#include "llm/provider_settings.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/table/job_reports.h"
#include "records/stored/roduzazed_requests.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::jobs {

inline constexpr const char* kStartRequiresFolder =
    "Start Roduzazed requires projectFolder (the folder the user assigned).";

struct StartJobCall {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::optional<std::string> window_label;
  records::stored::StartRoduzazedRequest request;
  llm::RoduzazedLlmSettings settings;
};

// The OpenRouter-key flag of a start request and its settings.
bool start_has_openrouter_key(const records::stored::StartRoduzazedRequest& request,
                              const llm::RoduzazedLlmSettings& settings);

runtime::Task<Result<orchestrator::table::OrchestratorStartedAnswer>> start_orchestrator_job(StartJobCall call);

struct ResumeJobCall {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::optional<std::string> window_label;
  records::stored::ResumeRoduzazedJobRequest request;
  llm::RoduzazedLlmSettings settings;
};

runtime::Task<Result<orchestrator::table::OrchestratorStartedAnswer>> resume_orchestrator_job(ResumeJobCall call);

// Trimmed, backslashes made slashes, trailing slashes removed (no case folding).
std::string normalize_seal_folder(std::string_view folder);

}  // namespace quorvex::orchestrator::jobs

#pragma once
// The research steps of a job's preparation and of the driver's codebase research: the web queries
// answered from web pages, and questions about the chat's workspace answered by the codebase
// research, one question at a time or several side by side (each answer under its question). The
// side calls go out with the job's provider settings; their traces and usage end with the step.

#include <string>
#include <vector>

#include "orchestrator/host/host_backend.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::host::prep {

inline constexpr std::string_view kResearchSectionSeparator = "\n\n---\n\n";
inline constexpr std::string_view kCodebaseNeedsThread = "research.codebase requires threadId (lane bind).";

// The web research of the queries (cancelled at the start: "cancelled"; the settings' refusal with
// the label "web").
runtime::Task<Result<std::string>> run_orchestrator_web_research(std::shared_ptr<const OrchestratorHostServices> services,
                                                              std::vector<std::string> queries,
                                                              runtime::CancellationToken token,
                                                              std::string thread_id, ProviderSettingsArg settings);

// The codebase research of the questions in the chat's workspace: one question's answer as it is,
// several as "## <question>\n\n<answer>" sections joined by kResearchSectionSeparator (a failed one
// answering "Workspace research failed: <error>"). Checks in order: the token, the settings (label
// "codebase"), the chat id, the chat's binding, the workspace map, then the questions.
runtime::Task<Result<std::string>> run_orchestrator_codebase_research(
    std::shared_ptr<const OrchestratorHostServices> services, std::string thread_id, std::vector<std::string> questions,
    runtime::CancellationToken token, ProviderSettingsArg settings);

}  // namespace quorvex::orchestrator::host::prep

#pragma once
// The brief of a job being started, made from the start request: the project's skills collected
// (the shipped copywriting skill, the project's agents.md, then the requested ones), the project's
// brain data folder as its brain root (empty when it cannot be made), and the whole checked as the
// job's brief arguments are checked.

#include "orchestrator/records/brief_records.h"
#include "ports/app_paths.h"
#include "records/stored/roduzazed_requests.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::host {

// The brief arguments object: project_folder (as given), outcome_intent,
// notes_for_coding_agent_supervisor, skills, system, files, brain_root.
Json start_brief_arguments(const records::stored::StartRoduzazedRequest& request,
                           const std::vector<std::string>& skills, const std::string& brain_root);

// The brief, or the skills' message ("Roduzazed project_folder is not a directory: <folder>"), or the
// brief check's message. Blocking (it reads the project folder and makes the brain folder).
Result<OrchestratorBrief> read_orchestrator_start_brief(const ports::AppPaths& paths,
                                                  const records::stored::StartRoduzazedRequest& request);

}  // namespace quorvex::orchestrator::host

#include "orchestrator/host/jobs_control/start_brief.h"

#include <filesystem>

#include "orchestrator/roduzazed_skills.h"
#include "orchestrator/driver/brief_intake.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {

Json start_brief_arguments(const records::stored::StartRoduzazedRequest& request,
                           const std::vector<std::string>& skills, const std::string& brain_root) {
  return Json{{"project_folder", request.project_folder},
              {"outcome_intent", request.outcome_intent},
              {"notes_for_coding_agent_supervisor", request.notes_for_coding_agent_supervisor},
              {"skills", skills},
              {"system", request.system},
              {"files", request.files},
              {"brain_root", brain_root}};
}

Result<OrchestratorBrief> read_orchestrator_start_brief(const ports::AppPaths& paths,
                                                  const records::stored::StartRoduzazedRequest& request) {
  auto skills = orchestrator::collect_roduzazed_repo_skills(paths, request.project_folder, request.skills);
  if (!skills.ok()) return Err(skills.error());
  std::string brain_root;
  auto brain = paths::workspace_brain_data_dir(paths, std::filesystem::path(trimmed(request.project_folder)));
  if (brain.ok()) brain_root = brain->string();
  auto text = to_json_text(start_brief_arguments(request, *skills, brain_root));
  if (!text.ok()) return Err(text.error());
  return read_orchestrator_brief_arguments(*text);
}

}  // namespace quorvex::orchestrator::host

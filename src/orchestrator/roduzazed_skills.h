#pragma once
// The guidance a Roduzazed job hands its coding agent besides the user's intent: a design text, given to
// the job, and a list of skill files, given to its brief. The app's own design stance and copywriting
// skill are written as files into "roduzazed-bundled-skills" in the app's data folder (restored to the
// shipped text whenever a job starts), so they travel like any other skill file; the project folder adds
// its own design.md and agents.md (letter case ignored, top level only, unless the workspace's AI file
// policy hides them). `policies` holds the folders' last readable AI file policies; without it a policy
// file that cannot be read hides both.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "support/result.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::orchestrator {

inline constexpr std::string_view kBundledSkillsFolderName = "roduzazed-bundled-skills";
inline constexpr std::string_view kBundledDesignSkillFileName = "vantor-design.md";
inline constexpr std::string_view kBundledCopywritingSkillFileName = "vantor-copywriting.md";

// Writes `text` to `file` unless it is a regular file holding exactly that text already.
Status write_skill_file(const std::filesystem::path& file, std::string_view text);

// "<data folder>/roduzazed-bundled-skills", created when missing.
Result<std::filesystem::path> builtin_skills_dir(const ports::AppPaths& app);

// The design text of a job in the project folder: the shipped design stance first, then the project's own
// design.md, each as "--- Skill: <file name> ---\n<text trimmed>\n--- End skill: <file name> ---", joined
// with a blank line (a file of only white space adds nothing).
Result<std::string> load_roduzazed_design_skill(const ports::AppPaths& app, std::string_view project_folder,
                                                workspace::AiFilePolicyMemory* policies = nullptr);

// The skill files of a job's brief: the shipped copywriting skill, the project's agents.md, then the
// requested paths (trimmed; blank ones and design files dropped, since design guidance travels as the
// design text). A path is listed once, at its first place, paths naming the same file counted as one.
Result<std::vector<std::string>> collect_roduzazed_repo_skills(const ports::AppPaths& app,
                                                               std::string_view project_folder,
                                                               const std::vector<std::string>& requested,
                                                               workspace::AiFilePolicyMemory* policies = nullptr);

}  // namespace quorvex::orchestrator

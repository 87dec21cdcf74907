#pragma once
// The leading `cd` steps of a terminal command, resolved against the file system before the command runs.
// Agents write "cd web && npm test" as one line; each step moves the working folder and is removed, and the
// rest runs in the folder reached. A step whose target is not a real folder inside the bound folder stops
// everything: nothing runs, and the caller reports which target failed, the path that was checked and, for a
// missing one, the folders that do exist there. A target that cannot be known from its text (an expansion, a
// glob, "~", "-" or an option) is refused with the shell path jail's text; so is a bare `cd`, which goes
// home. These calls read the file system: run them off the window's thread and off runtime workers.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvex::paths {

enum class CdFailureCode {
  TargetMissing,       // "cd_target_missing": inside the bound folder, but nothing is there
  TargetNotDirectory,  // "cd_target_not_directory": inside the bound folder, but not a folder
  OutsideBind,         // "cd_outside_bind": not the bound folder or inside it (symbolic links followed)
};
std::string_view cd_failure_code_text(CdFailureCode code);

struct CdResolution {
  enum class Kind {
    Resolved,  // every leading step moved the folder; `rest` runs in `cwd`
    Failed,    // a step names no folder inside the bound folder
    Refused,   // a step's target cannot be judged from its text
  };
  Kind kind = Kind::Resolved;
  std::string rest;  // Resolved: the command after the steps (start trimmed)
  std::filesystem::path
      cwd;             // Resolved: the folder reached; otherwise the folder in effect at the failing step
  std::string target;  // Failed, Refused: the step's target unquoted, as written otherwise
  std::filesystem::path checked;                    // Failed: the path the target resolved to
  CdFailureCode code = CdFailureCode::OutsideBind;  // Failed
  bool operator==(const CdResolution&) const = default;
};

// Resolves the command's leading `cd` steps (separated by "&&" or ";") from `working_folder`, keeping every
// folder within `bound_folder`.
CdResolution resolve_cd_targets(std::string_view command, const std::filesystem::path& working_folder,
                                const std::filesystem::path& bound_folder);

// What the agent is told when a step stops the command.
struct CdFailureText {
  std::string message;
  std::string hint;
  bool operator==(const CdFailureText&) const = default;
};

// The message names the target and the checked path; a missing target's message lists up to 12 folders
// (sorted, no hidden ones, no links) of the working folder.
CdFailureText render_cd_failure(CdFailureCode code, std::string_view target,
                                const std::filesystem::path& checked,
                                const std::filesystem::path& working_folder);
// The text of a resolution that is Failed (as above) or Refused (the shell path jail's text).
CdFailureText render_cd_failure(const CdResolution& resolution);

// True when the target of a `cd` step names the current folder ("", ".", "./"), or names either folder by its
// text (separators as "/", trailing ones dropped) or, for an absolute target, as the same place on disk.
bool cd_target_names_folder(const std::filesystem::path& first_folder,
                            const std::filesystem::path& second_folder, std::string_view target);

}  // namespace quorvex::paths

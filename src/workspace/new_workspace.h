#pragma once
// Making a new workspace folder: the folder, a README.md naming it and a git repository with one
// commit.

#include <filesystem>
#include <string>

#include "records/workspace_state.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::workspace {

inline constexpr const char* kCreateWorkspaceTitle = "Create New Workspace";
inline constexpr const char* kWorkspaceLocationCancelled = "Workspace location selection cancelled.";
inline constexpr const char* kWorkspaceAlreadyExists = "A workspace already exists at that location.";
inline constexpr const char* kInitialCommitUser = "Quorvex";
inline constexpr const char* kInitialCommitEmail = "quorvex@localhost";
inline constexpr const char* kInitialCommitMessage = "Initial commit";

// The README.md text of a workspace folder: "# <last component>\n" ("Quorvex Workspace" without one).
std::string workspace_readme_text(const std::filesystem::path& target);

// Creates `parent`/`name` (`name` already cleaned) with its README.md, then runs `git init`,
// `git add README.md` and the initial commit in it with `git` (the program, found where no agent
// writes, or an error that says why none is run), each to its end. The first failing step ends the
// work and leaves what it made. Answers the canonical root text of the new folder.
// Blocks: run it on the blocking pool.
Result<std::string> create_workspace_folder(const std::filesystem::path& parent, const std::string& name,
                                            const Result<std::string>& git = std::string("git"));

// {"active": false, "rootPath": <root>}: a new workspace is not open in any window yet.
records::WorkspaceState new_workspace_state(const std::string& root_path);

}  // namespace quorvex::workspace

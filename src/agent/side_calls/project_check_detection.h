#pragma once
// Which command checks that a changed project still builds, and which serves its preview, found from
// the workspace root and the changed files' paths: the project folders those files lie in are ranked
// (deepest first, then by marker), and the top one decides. Only existence tests and one package.json
// read; nothing is written. Paths here are workspace-relative texts with forward slashes; the root is "".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

// A folder holding a project marker ("package.json", "Cargo.toml", "go.mod", "pyproject.toml" or
// "requirements.txt"; the first of these present names it).
struct ProjectCandidate {
  std::string dir;  // relative folder; "" for the workspace root
  std::string marker;
  bool operator==(const ProjectCandidate&) const = default;
};

// A build or preview command for one project folder.
struct ProjectCheckCommand {
  std::string kind;  // "go", "rust", "python", "node", "vite" or "next"
  std::filesystem::path folder;  // the root joined with the folder (the root itself for "")
  std::string cwd;               // the relative folder, "." for the root
  std::string command;
  std::string label;  // the short name the check is shown under
  bool operator==(const ProjectCheckCommand&) const = default;
};

// One of the files a turn changed, as the checks look at it: its "path".
struct ChangedFileEntry {
  std::string path;
};

const records::RecordDescription<ChangedFileEntry>& describe(records::Tag<ChangedFileEntry>);

// Each entry's trimmed path with backslashes made slashes; empty ones and repeats (ASCII letters
// compared without case) dropped; first-seen order and letter case kept.
std::vector<std::string> collect_entry_paths(const std::vector<ChangedFileEntry>& entries);

std::optional<ProjectCheckCommand> detect_build_command(const std::filesystem::path& root,
                                                        const std::vector<std::string>& entry_paths);
std::optional<ProjectCheckCommand> detect_preview_command(const std::filesystem::path& root,
                                                          const std::vector<std::string>& entry_paths);

// The marker folders met walking up from each entry's folder to the root, each folder once, in the
// order they were met (the root alone when there are no entry paths).
std::vector<ProjectCandidate> find_project_candidates(const std::filesystem::path& root,
                                                      const std::vector<std::string>& entry_paths);

// By the lock file in that folder only: "pnpm", "yarn", "bun" or "npm".
std::string detect_package_manager(const std::filesystem::path& root, std::string_view relative_folder);
// "npm run <script>", or "<manager> run <script>".
std::string package_script_command(std::string_view manager, std::string_view script);

bool has_vite_config(const std::filesystem::path& folder);
bool has_next_config(const std::filesystem::path& folder);

// The normalised path before its last slash; "" without one.
std::string parent_dir_of(std::string_view path);
// The number of non-empty segments of the normalised path.
std::size_t path_depth(std::string_view path);
// True when the path lies in the folder (an empty folder holds every path; "web-app/x" is not in "web").
bool path_is_within(std::string_view path, std::string_view folder);

}  // namespace quorvex::tools

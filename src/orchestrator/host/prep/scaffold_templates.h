#pragma once
// The files of the Vite + React project scaffolds the host lays down itself ("vite-jsx" and "vite-tsx"), the
// path join used for every scaffold file, and the command line of the Next.js project generator, whose
// package version is pinned here so that a scaffold never runs whatever the registry publishes next.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::orchestrator::host::prep {

// The generator package the "next" scaffold runs, at a fixed version.
inline constexpr std::string_view kCreateNextAppPackage = "create-next-app@16.4.3";

// One file of a baked scaffold: its path (the folder joined with the file's name) and its whole content.
struct ScaffoldFile {
  std::string path;
  std::string content;
  bool operator==(const ScaffoldFile&) const = default;
};

// The files of the kind ("vite-jsx" or "vite-tsx", trimmed, ASCII case ignored) under the folder, in their
// fixed order; the error text names the kind otherwise.
Result<std::vector<ScaffoldFile>> scaffold_salvage_text(std::string_view kind, std::string_view folder);

// The eleven files of the "vite-tsx" scaffold under the folder.
std::vector<ScaffoldFile> salvage_project_scaffold(std::string_view folder);

// The base (trimmed, "\" as "/", trailing slashes removed) and the relative path (leading slashes removed)
// joined by one slash; the relative path alone when the base is empty or ".".
std::string join_relative_path(std::string_view base, std::string_view relative);

// The scaffold target folder as a clean path relative to the bound folder ("." for the folder itself),
// judged by the path jail: a target that leads outside the bound folder (through "..", an absolute path
// elsewhere or a symbolic link) is refused with the jail's text.
Result<std::string> confine_scaffold_target(const std::filesystem::path& bound_folder,
                                            std::string_view target);

// The generator's command line for a target folder (trimmed, "." when blank, quoted for the shell). It
// answers no prompt for the user: npx asks before it installs the package, and the generator asks what
// its flags leave open, in the terminal the user watches.
std::string build_create_next_app_command(std::string_view target);

// The generator's command line for a target inside the bound folder (its working folder): the target is
// confined first and the command names its clean relative path; a target outside is refused.
Result<std::string> create_next_app_command_in(const std::filesystem::path& bound_folder,
                                               std::string_view target);

}  // namespace quorvex::orchestrator::host::prep

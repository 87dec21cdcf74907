#pragma once
// The command-line shim and command list written at each start, so that a
// `quorvex` command in a terminal reaches this executable.

#include <filesystem>
#include <optional>
#include <string>

#include "ports/app_paths.h"
#include "support/json.h"

namespace quorvex::app {

// The canonical path of the running executable; nullopt when unavailable.
std::optional<std::filesystem::path> current_executable_path();

// The program every start of the app names (the desktop entry, the command-line shims, the window
// the command line starts, the relaunch): the launcher beside the app's executable when it is there,
// which starts the app with its allocator setting (launcher/main.cpp); else the running executable.
std::optional<std::filesystem::path> program_to_start();

// `#!/bin/sh` and `exec '<exe>' "$@"`, the path single-quote escaped.
std::string cli_shim_text(const std::filesystem::path& executable);

// The mode of a shim on the user's PATH (0755).
inline constexpr std::filesystem::perms kPublicShimMode =
    std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
    std::filesystem::perms::others_read | std::filesystem::perms::others_exec;

// Writes the shim with `mode`, replacing an earlier file. Does nothing when `shim` names the
// executable itself; write errors are ignored.
void write_cli_shim(const std::filesystem::path& shim, const std::filesystem::path& executable,
                    std::filesystem::perms mode = kPublicShimMode);

// {"bin": <exe>, "commands": ["oneshot","handle","handleit","roduzazed"]}.
OrderedJson cli_command_list(const std::filesystem::path& executable);

// Writes bin/quorvex (mode 0700) and cli.json (mode 0600) into the command-line configuration
// folder, whose folders are private, and, when the home folder is known, ~/.local/bin/quorvex.
// Every failure is ignored.
void write_cli_shims(const ports::AppPaths& paths, const std::filesystem::path& executable);

}  // namespace quorvex::app

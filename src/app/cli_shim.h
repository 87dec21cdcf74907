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

// `#!/bin/sh` and `exec '<exe>' "$@"`, the path single-quote escaped.
std::string cli_shim_text(const std::filesystem::path& executable);

// Writes the shim (mode 0755), replacing an earlier file. Does nothing when
// `shim` names the executable itself; write errors are ignored.
void write_cli_shim(const std::filesystem::path& shim, const std::filesystem::path& executable);

// {"bin": <exe>, "commands": ["oneshot","handle","handleit","roduzazed"]}.
OrderedJson cli_command_list(const std::filesystem::path& executable);

// Writes bin/quorvex and cli.json into the command-line configuration folder
// and, when the home folder is known, ~/.local/bin/quorvex. Every failure is ignored.
void write_cli_shims(const ports::AppPaths& paths, const std::filesystem::path& executable);

}  // namespace quorvex::app

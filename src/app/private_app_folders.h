#pragma once
// The application's own folders (data, cache, command-line configuration and the shell's data
// folder) hold the user's conversations, tool output, snapshots and keys. Start-up gives each that
// exists mode 0700, so nothing an older version left readable inside is reachable by others; what
// is made there afterwards is private from the start (support/private_files.h).

#include <filesystem>
#include <optional>

#include "ports/app_paths.h"

namespace quorvex::app {

// Tightens the folders that exist; failures are reported on the diagnostic stream.
void tighten_app_folders(const ports::AppPaths& paths, const std::optional<std::filesystem::path>& shell_data);

}  // namespace quorvex::app

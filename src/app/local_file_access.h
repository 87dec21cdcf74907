#pragma once
// The asset protocol's local files: a window's page may read a file only when
// it lies inside one of the folders the window's chats are bound to (symbolic
// links followed before the check, and the file opened beneath its folder).

#include <filesystem>
#include <string>
#include <vector>

#include "ports/app_paths.h"
#include "shell/backend.h"
#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

inline constexpr std::string_view kLocalFileOutsideFolders = "The file is outside the window's folders.";

// Reads `path` (absolute) when one of `folders` holds it; a regular file only, and never one of the
// application's own folders (paths/own_folders.h), whichever folder holds them.
Result<shell::LocalFile> read_local_file_in_folders(const ports::AppPaths& app, const std::vector<std::string>& folders,
                                                   const std::filesystem::path& path);

// Serves the window backend's local-file requests from the chat lanes' bindings, reading on the
// runtime's blocking pool.
void serve_local_files(shell::App& app);

}  // namespace quorvex::app

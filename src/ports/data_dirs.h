#pragma once
// The per-user folders of the application, computed from environment
// variables so that code without an application handle (the command-line
// client) finds them too. None of these creates its folder.

#include <filesystem>
#include <optional>

#include "support/result.h"

namespace quorvex::ports {

inline constexpr const char* kProductFolderName = "Quorvex";

Result<std::filesystem::path> app_cache_dir();   // LOCALAPPDATA; APPDATA; XDG_CACHE_HOME; HOME/.cache
Result<std::filesystem::path> app_data_dir();    // APPDATA; LOCALAPPDATA; XDG_DATA_HOME; HOME/.local/share
Result<std::filesystem::path> cli_config_dir();  // APPDATA; XDG_CONFIG_HOME; HOME/.config

// The desktop's own folders, without the product folder: XDG_DATA_HOME
// (else HOME/.local/share) and XDG_CONFIG_HOME (else HOME/.config). Here a
// variable counts only when it holds an absolute path.
Result<std::filesystem::path> desktop_data_home();
Result<std::filesystem::path> desktop_config_home();

// XDG_RUNTIME_DIR when it holds an absolute path: the user's folder for
// sockets and other run-time files.
std::optional<std::filesystem::path> user_runtime_dir();

}  // namespace quorvex::ports

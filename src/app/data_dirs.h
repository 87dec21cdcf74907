#pragma once
// The per-user folders of the application, computed from environment
// variables so that code without an application handle (the command-line
// client) finds them too. None of these creates its folder.

#include <filesystem>

#include "support/result.h"

namespace quorvex::app {

inline constexpr const char* kProductFolderName = "Quorvex";

Result<std::filesystem::path> app_cache_dir();   // LOCALAPPDATA; APPDATA; XDG_CACHE_HOME; HOME/.cache
Result<std::filesystem::path> app_data_dir();    // APPDATA; LOCALAPPDATA; XDG_DATA_HOME; HOME/.local/share
Result<std::filesystem::path> cli_config_dir();  // APPDATA; XDG_CONFIG_HOME; HOME/.config

}  // namespace quorvex::app

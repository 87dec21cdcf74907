#pragma once
// The rules that find the per-user folders of the application from the
// environment variables the start-up read (environment.h). None of these
// reads the process environment or creates its folder.

#include <filesystem>
#include <optional>

#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "ports/environment.h"
#include "support/result.h"

namespace quorvex::ports {

inline constexpr const char* kProductFolderName = "Quorvex";
// The error of a folder whose variables are all unset.
inline constexpr const char* kFolderUnknownError = "environment variable not found";

Result<std::filesystem::path> app_cache_dir(const EnvironmentVariables& env);   // LOCALAPPDATA; APPDATA; XDG_CACHE_HOME; HOME/.cache
Result<std::filesystem::path> app_data_dir(const EnvironmentVariables& env);    // APPDATA; LOCALAPPDATA; XDG_DATA_HOME; HOME/.local/share
Result<std::filesystem::path> cli_config_dir(const EnvironmentVariables& env);  // APPDATA; XDG_CONFIG_HOME; HOME/.config

// The desktop's own folders, without the product folder: XDG_DATA_HOME
// (else HOME/.local/share) and XDG_CONFIG_HOME (else HOME/.config). Here a
// variable counts only when it holds an absolute path.
Result<std::filesystem::path> desktop_data_home(const EnvironmentVariables& env);
Result<std::filesystem::path> desktop_config_home(const EnvironmentVariables& env);

// XDG_RUNTIME_DIR when it holds an absolute path: the user's folder for
// sockets and other run-time files.
std::optional<std::filesystem::path> user_runtime_dir(const EnvironmentVariables& env);

// The application's folders by the rules above; a folder the variables do not
// give stays empty (its users then fail with kFolderUnknownError). `home` is
// HOME as set (empty when unset).
AppPaths app_paths_from(const EnvironmentVariables& env);

// PATH, TERMINAL and the service addresses; blank addresses (but for the update service, which
// the application context checks) count as unset.
AppSettings app_settings_from(const EnvironmentVariables& env);

}  // namespace quorvex::ports

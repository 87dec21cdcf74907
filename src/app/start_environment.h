#pragma once
// What the start-up takes from the process environment, read once here and
// handed down: the application's folders (ports::AppPaths), the other settings
// (ports::AppSettings) and the desktop's own folders. Nothing below app/ reads
// the environment; tests build a StartEnvironment of their own.

#include <filesystem>
#include <optional>

#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "ports/environment.h"

namespace quorvex::app {

struct StartEnvironment {
  ports::AppPaths paths;
  ports::AppSettings settings;
  std::optional<std::filesystem::path> runtime_dir;  // XDG_RUNTIME_DIR when absolute
  // The desktop's folders without the product folder (XDG_DATA_HOME, XDG_CONFIG_HOME when absolute,
  // else under HOME); empty when unknown.
  std::filesystem::path desktop_data_home;
  std::filesystem::path desktop_config_home;
};

// The process environment as a record (an entry without a name is left out).
ports::EnvironmentVariables read_process_environment();

// The start environment the variables give (ports/data_dirs.h holds the rules).
StartEnvironment start_environment_from(const ports::EnvironmentVariables& variables);

// The same for the process environment.
StartEnvironment read_start_environment();

}  // namespace quorvex::app

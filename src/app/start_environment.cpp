#include "app/start_environment.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "ports/data_dirs.h"

namespace quorvex::app {

ports::EnvironmentVariables read_process_environment() {
  ports::EnvironmentVariables variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.values.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

StartEnvironment start_environment_from(const ports::EnvironmentVariables& variables) {
  StartEnvironment start;
  start.paths = ports::app_paths_from(variables);
  start.settings = ports::app_settings_from(variables);
  start.runtime_dir = ports::user_runtime_dir(variables);
  if (auto data = ports::desktop_data_home(variables); data.ok()) start.desktop_data_home = *data;
  if (auto config = ports::desktop_config_home(variables); config.ok()) start.desktop_config_home = *config;
  return start;
}

StartEnvironment read_start_environment() { return start_environment_from(read_process_environment()); }

}  // namespace quorvex::app

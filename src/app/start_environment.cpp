#include "app/start_environment.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "app/app_context.h"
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

WindowTesting window_testing_from(const ports::EnvironmentVariables& variables) {
  WindowTesting testing;
  testing.devtools = variables.get("QUORVEX_DEVTOOLS") == std::optional<std::string>("1");
  testing.automation = variables.get("QUORVEX_AUTOMATION") == std::optional<std::string>("1");
  if (!testing.automation) return testing;
  if (auto answers = variables.get("QUORVEX_AUTOMATION_DIALOG_ANSWERS")) {
    std::filesystem::path path(*answers);
    if (path.is_absolute()) testing.dialog_answers = std::move(path);
  }
  return testing;
}

StartEnvironment start_environment_from(const ports::EnvironmentVariables& variables) {
  StartEnvironment start;
  start.testing = window_testing_from(variables);
  start.paths = ports::app_paths_from(variables);
  start.settings = ports::app_settings_from(variables);
  start.runtime_dir = ports::user_runtime_dir(variables);
  start.login_runtime_dir = std::filesystem::path("/run/user") / std::to_string(::getuid());
  if (auto data = ports::desktop_data_home(variables); data.ok()) {
    start.desktop_data_home = *data;
    // Where the shell keeps its own data (shell::App::app_data_dir names the same folder).
    start.paths.shell = *data / kBundleIdentifier;
  }
  if (auto config = ports::desktop_config_home(variables); config.ok()) start.desktop_config_home = *config;
  if (auto trace = variables.get("QUORVEX_CLI_TRACE")) {
    std::filesystem::path path(*trace);
    if (path.is_absolute()) start.cli_trace_file = std::move(path);
  }
  return start;
}

StartEnvironment read_start_environment() { return start_environment_from(read_process_environment()); }

}  // namespace quorvex::app

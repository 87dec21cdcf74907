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

// Developer and test switches of the window, all off unless asked for.
struct WindowTesting {
  // QUORVEX_DEVTOOLS=1: the web view's developer tools (the inspector) are available.
  bool devtools = false;
  // QUORVEX_AUTOMATION=1: a WebDriver (WebKitWebDriver) may drive the windows.
  bool automation = false;
  // QUORVEX_AUTOMATION_DIALOG_ANSWERS (an absolute path; honoured only with automation): a file
  // whose lines answer the file and folder dialogs in turn, instead of showing them.
  std::optional<std::filesystem::path> dialog_answers;
};

struct StartEnvironment {
  ports::AppPaths paths;
  ports::AppSettings settings;
  std::optional<std::filesystem::path> runtime_dir;  // XDG_RUNTIME_DIR when absolute
  // The runtime folder the login manager makes for this user (/run/user/<uid>), where the session's
  // services listen whether XDG_RUNTIME_DIR names it or not.
  std::filesystem::path login_runtime_dir;
  // The desktop's folders without the product folder (XDG_DATA_HOME, XDG_CONFIG_HOME when absolute,
  // else under HOME); empty when unknown.
  std::filesystem::path desktop_data_home;
  std::filesystem::path desktop_config_home;
  WindowTesting testing;
  // QUORVEX_CLI_TRACE (an absolute path): where the command-line client appends each step of its
  // wait for the application and of its request (cli_trace_file.h); none: nowhere.
  std::optional<std::filesystem::path> cli_trace_file;
};

// The process environment as a record (an entry without a name is left out).
ports::EnvironmentVariables read_process_environment();

// The start environment the variables give (ports/data_dirs.h holds the rules).
StartEnvironment start_environment_from(const ports::EnvironmentVariables& variables);

// The test-only window switches the variables give.
WindowTesting window_testing_from(const ports::EnvironmentVariables& variables);

// The same for the process environment.
StartEnvironment read_start_environment();

}  // namespace quorvex::app

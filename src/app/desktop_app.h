#pragma once
// Start-up of the desktop application.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/instance_lock.h"
#include "app/start_environment.h"
#include "shell/app.h"
#include "shell/backend.h"

namespace quorvex::app {

using BackendFactory = std::function<std::unique_ptr<shell::Backend>()>;
// Makes the window backend, told the test-only switches the start read.
using WindowBackendFactory = std::function<std::unique_ptr<shell::Backend>(const WindowTesting&)>;

// The entry point's whole work: command-line mode when the first argument is
// a verb (oneshot, handle, handleit, roduzazed), window mode otherwise.
// Returns the process exit code.
int run_desktop_app(int argc, char** argv, const WindowBackendFactory& make_backend);

// Window mode up to the running loop, as the entry point and the test host
// start it, with what they read from their environment: builds the
// application context (a failure ends with code 101),
// claims the data folder (single_instance.h) and only then makes the backend
// and builds the application. A start that is not the instance has no app:
// it handed its deep links to the running instance (exit code 0) or ends with
// kNotTheInstanceExitCode, having written nothing.
struct DesktopStart {
  std::unique_ptr<InstanceLock> lock;  // held for as long as the process runs the app
  std::unique_ptr<shell::App> app;     // destroyed before the lock
  int exit_code = 0;                   // when there is no app
};
DesktopStart start_desktop_app(std::vector<std::string> process_args, const BackendFactory& make_backend,
                               const StartEnvironment& environment);

// Window mode without running it: builds the application on the backend with
// its plugins, the managed state objects (the folders and settings of
// `environment` among them), the setup hook, the menu
// handler, the run-event handler and the invoke handler. This form builds the
// application context itself (a context that fails to build ends the process
// with code 101) and claims no data folder: tests use it within their process.
std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<shell::Backend> backend,
                                              const StartEnvironment& environment);

// The same with a context already built, the process arguments (without the
// program path) that the deep-link plugin looks at, and the socket where it
// takes the links of later starts. The context is also registered as managed
// state (app::AppContext), read-only.
std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<shell::Backend> backend,
                                              app::AppContext context,
                                              std::vector<std::string> process_args,
                                              std::optional<std::filesystem::path> deep_link_socket,
                                              const StartEnvironment& environment);

// Runs a built application: creates the configured main window ("main") and
// runs the event loop until the application exits; returns the exit code.
int run_built_app(shell::App& app);

}  // namespace quorvex::app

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
#include "app/relaunch.h"
#include "app/start_environment.h"
#include "shell/app.h"
#include "shell/backend.h"
#include "support/result.h"

namespace quorvex::app {

// Makes the window backend; the error says why there can be no window (no display).
using BackendFactory = std::function<Result<std::unique_ptr<shell::Backend>>()>;
// The same, told the test-only switches the start read.
using WindowBackendFactory = std::function<Result<std::unique_ptr<shell::Backend>>(const WindowTesting&)>;

// The exit code of a start that cannot make its window (EX_UNAVAILABLE; the reason is on standard
// error).
inline constexpr int kNoWindowExitCode = 69;

// The exit code of an app that asked to start again when its program could not be started (the
// reason is on standard error), as the launcher's own when it cannot start the app.
inline constexpr int kRestartFailedExitCode = 127;

// The entry point's whole work: window mode without arguments or with one of
// the app's own addresses (`quorvex://…`) first; otherwise command-line mode:
// a verb (oneshot, handle, handleit, roduzazed) and its request, the usage
// (-h, --help), the version (--version), or an unknown first word (the error
// and the usage, cli::kUnknownCommandExitCode). In window mode SIGTERM,
// SIGINT and SIGHUP end the app as quitting does (run_built_app). Either mode
// first settles the allocator's tunables (allocator_tuning.h).
// Returns the process exit code.
int run_desktop_app(int argc, char** argv, const WindowBackendFactory& make_backend);

// Window mode up to the running loop, as the entry point and the test host
// start it, with what they read from their environment: builds the
// application context (a failure ends with code 101),
// claims the data folder (single_instance.h) and only then makes the backend
// and builds the application. A start that is not the instance has no app:
// it handed its deep links to the running instance (exit code 0) or ends with
// kNotTheInstanceExitCode, having written nothing. Nor has a start whose
// backend cannot be made: it says why on standard error and ends with
// kNoWindowExitCode. The app's restart (the process plugin's) starts the program again with the
// same arguments but the links this start handled (relaunch.h) once the start ends (end_desktop_start); a program that is not there
// to start refuses the restart with the reason, the app still running.
struct DesktopStart {
  std::unique_ptr<InstanceLock> lock;  // held for as long as the process runs the app
  std::unique_ptr<shell::App> app;     // destroyed before the lock
  int exit_code = 0;                   // when there is no app
  Relaunch relaunch;                   // what a restart starts, named at start
};
DesktopStart start_desktop_app(std::vector<std::string> process_args, const BackendFactory& make_backend,
                               const StartEnvironment& environment);

// Ends a start whose app has run (run_built_app gave `code`): destroys the app, whose exit clean-up
// still belongs to the instance that holds the lock; when the app asked to start again, lets the
// lock go and runs the relaunch in place of this process. Returns `code`, or, when the program
// could not be started, kRestartFailedExitCode with the reason on standard error.
int end_desktop_start(DesktopStart& start, int code);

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
// While it runs, SIGTERM, SIGINT and SIGHUP (each unless the process was
// started with it ignored) end it as quitting does, its exit clean-up
// included, with the exit code 128 + the signal's number; a second such
// signal ends the process at once.
int run_built_app(shell::App& app);

}  // namespace quorvex::app

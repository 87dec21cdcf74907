#pragma once
// Start-up of the desktop application.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "platform/backend.h"
#include "shell/app.h"

namespace quorvex::app {

using BackendFactory = std::function<std::unique_ptr<platform::Backend>()>;

// The entry point's whole work: command-line mode when the first argument is
// a verb (oneshot, handle, handleit, roduzazed), window mode otherwise.
// Returns the process exit code.
int run_desktop_app(int argc, char** argv, const BackendFactory& make_backend);

// Window mode without running it: builds the application on the backend with
// its plugins, the eight managed state objects, the setup hook, the menu
// handler, the run-event handler and the invoke handler. The test host uses
// this with the headless backend. This form builds the application context
// itself (a context that fails to build ends the process with code 101).
std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<platform::Backend> backend);

// The same with a context already built and the process arguments (without
// the program path) that the deep-link plugin looks at. The context is also
// registered as managed state (config::AppContext), read-only.
std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<platform::Backend> backend,
                                              config::AppContext context,
                                              std::vector<std::string> process_args);

// Runs a built application: creates the configured main window ("main") and
// runs the event loop until the application exits; returns the exit code.
int run_built_app(shell::App& app);

}  // namespace quorvex::app

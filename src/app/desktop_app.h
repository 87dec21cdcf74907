#pragma once
// Start-up of the desktop application.

#include <functional>
#include <memory>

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
// this with the headless backend.
std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<platform::Backend> backend);

// Runs a built application: creates the configured start-up windows and runs
// the event loop until the application exits; returns the exit code.
int run_built_app(shell::App& app);

}  // namespace quorvex::app

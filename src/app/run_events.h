#pragma once
// The application's run-event handler and the per-window handler of
// workspace windows.

#include <functional>
#include <string>

#include "shell/app.h"
#include "shell/backend.h"

namespace quorvex::app {

// At an exit request, in order: pause running Roduzazed jobs (bounded wait),
// reset the gateway controller, clean up the peer controller. Other run
// events are ignored. At exit every terminal session is stopped. Runs on the main thread.
void on_run_event(shell::App& app, shell::RunEvent event);

// When the window `label` is destroyed its desktop registry entry goes away
// (a poisoned registry lock skips that silently) and its terminal sessions are
// stopped. Other events are ignored.
void on_workspace_window_event(shell::App& app, const std::string& label, shell::WindowEventKind kind);

// The handler above bound to one window, for App::set_window_event_handler.
std::function<void(shell::App&, shell::WindowEventKind)> workspace_window_event_handler(std::string label);

}  // namespace quorvex::app

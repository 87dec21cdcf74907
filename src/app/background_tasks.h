#pragma once
// Background tasks that start with the application.

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

// Sweeps the agent browser's capture folders at start and on a schedule.
// The agent browser is not built yet, so there is nothing to sweep.
void start_capture_janitor(shell::App& app);

}  // namespace quorvex::app

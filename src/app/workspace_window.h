#pragma once
// Opening another application window on a workspace folder.

#include <string>

#include "app/coding_window.h"
#include "shell/window_config.h"
#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

inline constexpr const char* kWorkspaceWindowLabelPrefix = "workspace-";

// The settings of every workspace window but its label.
shell::WindowConfig workspace_window_config(const std::string& label);

// "workspace-" followed by the 32 hex digits of a fresh random UUID.
std::string new_workspace_window_label();

// Checks the folder as a workspace root, opens a new window on it with a fresh registry entry,
// attaches the root to that entry, announces it with vantor://open-workspace and brings the window
// to the user. Runs on the main thread; has the type of app::WorkspaceWindowOpener.
Result<app::OpenedWorkspaceWindow> open_workspace_window(shell::App& app, const std::string& path);

}  // namespace quorvex::app

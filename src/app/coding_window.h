#pragma once
// Opening a workspace window for a coding job on behalf of a peer: the window
// is made on the main thread while the caller waits for it.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ports/coding_windows.h"
#include "registry/window_registry.h"
#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

inline constexpr const char* kCodingWindowNeedsPath = "Roduzazed coding window requires a project path.";
inline constexpr const char* kCodingWindowDropped = "main thread dropped the coding-workspace result channel";

struct OpenedWorkspaceWindow {
  std::string label;
  registry::AttachResult attached;
};

// Opens a new workspace window on a folder; runs on the main thread.
using WorkspaceWindowOpener =
    std::function<Result<OpenedWorkspaceWindow>(shell::App&, const std::string& path)>;

// The trimmed path's window, opened by `open` on the main thread; blocks the calling thread until
// it is done, so it must not be called where the main thread waits for the caller.
Result<OpenedWorkspaceWindow> open_coding_workspace_window(shell::App& app, std::string_view path,
                                                           const WorkspaceWindowOpener& open);

// The peer server's coding windows: each opened through open_coding_workspace_window with `open`
// (the app's open_workspace_window) and answered by its label.
class ShellCodingWindows final : public ports::CodingWindows {
 public:
  ShellCodingWindows(shell::App& app, WorkspaceWindowOpener open) : app_(app), open_(std::move(open)) {}

  Result<std::string> open_coding_window(const std::string& folder) const override;

 private:
  shell::App& app_;
  WorkspaceWindowOpener open_;
};

}  // namespace quorvex::app

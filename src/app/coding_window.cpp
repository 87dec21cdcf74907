#include "app/coding_window.h"

#include <future>
#include <utility>

#include "shell/app.h"
#include "support/text.h"

namespace quorvex::app {

Result<OpenedWorkspaceWindow> open_coding_workspace_window(shell::App& app, std::string_view path,
                                                           const WorkspaceWindowOpener& open) {
  const std::string project = trimmed(path);
  if (project.empty()) return Err(kCodingWindowNeedsPath);
  try {
    return app.run_on_main_thread_sync([&app, &open, project] { return open(app, project); });
  } catch (const std::future_error&) {
    return Err(kCodingWindowDropped);
  }
}

Result<std::string> ShellCodingWindows::open_coding_window(const std::string& folder) const {
  Result<OpenedWorkspaceWindow> opened = open_coding_workspace_window(app_, folder, open_);
  if (!opened.ok()) return Err(opened.error());
  return std::move(opened->label);
}

}  // namespace quorvex::app

#include "app/coding_window.h"

#include <future>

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

}  // namespace quorvex::app

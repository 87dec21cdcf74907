#include "workspace/index_progress.h"

#include "shell/app.h"
#include "support/json.h"

namespace quorvex::workspace {

void emit_workspace_index_progress(shell::App& app, const std::string& window_label, std::uint64_t current,
                                   std::uint64_t total) {
  (void)app.emit_to(window_label, kWorkspaceIndexProgressEvent, Json{{"current", current}, {"total", total}});
}

}  // namespace quorvex::workspace

#include "workspace/index_progress.h"

#include "support/json.h"

namespace quorvex::workspace {

void emit_workspace_index_progress(ports::EventSink& events, const std::string& window_label, std::uint64_t current,
                                   std::uint64_t total) {
  (void)events.emit_to(window_label, kWorkspaceIndexProgressEvent, Json{{"current", current}, {"total", total}});
}

}  // namespace quorvex::workspace

#include "workspace/index_progress.h"

#include "records/record_json.h"
#include "support/json.h"

namespace quorvex::workspace {

const records::RecordDescription<WorkspaceIndexProgress>& describe(records::Tag<WorkspaceIndexProgress>) {
  using R = WorkspaceIndexProgress;
  static const auto description = records::RecordDescription<R>("WorkspaceIndexProgress")
                                      .required("current", &R::current)
                                      .required("total", &R::total);
  return description;
}

void emit_workspace_index_progress(ports::EventSink& events, const std::string& window_label, std::uint64_t current,
                                   std::uint64_t total) {
  (void)events.emit_to(window_label, kWorkspaceIndexProgressEvent,
                       records::to_json_value(WorkspaceIndexProgress{current, total}));
}

}  // namespace quorvex::workspace

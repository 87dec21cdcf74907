#include "records/workspace_state.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<WorkspaceState>& describe(Tag<WorkspaceState>) {
  static const auto description = RecordDescription<WorkspaceState>("WorkspaceState")
                                      .required("active", &WorkspaceState::active)
                                      .required("rootPath", &WorkspaceState::root_path);
  return description;
}

Result<std::string> write_workspace_state(const WorkspaceState& state) { return write_json_text(state); }

}  // namespace quorvex::records

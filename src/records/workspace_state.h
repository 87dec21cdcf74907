#pragma once
// What a window's workspace is, as the page is told it: whether a folder is open in the window and which.
// Written with its keys in field order: {"active", "rootPath"}.

#include <string>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

struct WorkspaceState {
  bool active = false;
  std::string root_path;  // "" when no folder is open
};
const RecordDescription<WorkspaceState>& describe(Tag<WorkspaceState>);

// The compact text of the state.
Result<std::string> write_workspace_state(const WorkspaceState& state);

}  // namespace quorvex::records

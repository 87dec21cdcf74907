#include "desk/workspace_open.h"

namespace quorvex::desk {

OrderedJson to_json(const FolderPickResult&) { return OrderedJson::object(); }
Result<FolderPickResult> open_or_create_workspace(shell::App&, const std::string&) {
  return Err("Workspace windows are not available yet.");
}

}  // namespace quorvex::desk

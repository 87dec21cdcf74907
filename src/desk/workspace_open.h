#pragma once
// Letting the user pick an existing folder as the calling window's workspace.

#include <string>

#include "desk/desk_context.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::desk {

inline constexpr const char* kOpenWorkspaceEvent = "vantor://open-workspace";
inline constexpr const char* kOpenWorkspaceTitle = "Open Existing Workspace";
inline constexpr const char* kWorkspaceSelectionCancelled = "Workspace selection cancelled.";

struct FolderPickResult {
  bool cancelled = false;
  std::string folder;  // canonical; empty when cancelled
};
OrderedJson to_json(const FolderPickResult& result);  // {"cancelled","folder"}

// Shows the folder dialog over the window and announces the chosen folder with
// vantor://open-workspace; nothing is attached to the window.
Result<FolderPickResult> open_or_create_workspace(const DeskContext& ctx, const std::string& window_label);

}  // namespace quorvex::desk

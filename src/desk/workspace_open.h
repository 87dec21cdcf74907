#pragma once
// Letting the user pick an existing folder as the calling window's workspace.

#include <string>

#include "desk/desk_context.h"
#include "records/description.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::desk {

inline constexpr const char* kOpenWorkspaceEvent = "vantor://open-workspace";
inline constexpr const char* kOpenWorkspaceTitle = "Open Existing Workspace";
// What the workspace-folder picker command answers when the user cancels.
inline constexpr const char* kWorkspaceSelectionCancelled = "Workspace selection cancelled.";

// The payload of "vantor://open-workspace": the folder a window works on now (canonical), and the window.
struct OpenWorkspaceEvent {
  bool active = true;
  std::string root_path;
  std::string window_label;
};
const records::RecordDescription<OpenWorkspaceEvent>& describe(records::Tag<OpenWorkspaceEvent>);

struct FolderPickResult {
  bool cancelled = false;
  std::string folder;  // canonical; empty when cancelled
};
OrderedJson to_json(const FolderPickResult& result);  // {"cancelled","folder"}
// The keys to_json writes, described for the page's generated types.
const records::RecordDescription<FolderPickResult>& describe(records::Tag<FolderPickResult>);

// Shows the folder dialog over the window, checks the chosen folder as a workspace root and
// announces it with vantor://open-workspace; nothing is attached to the window. A cancelled dialog
// is a result ({"cancelled": true}), not an error. The dialog is awaited: no thread is held while
// it is open.
runtime::Task<Result<FolderPickResult>> open_or_create_workspace(DeskContext ctx, runtime::Runtime& runtime,
                                                                 std::string window_label);

}  // namespace quorvex::desk

#include "desk/workspace_open.h"

#include <utility>

#include "paths/path_checks.h"
#include "support/text.h"

namespace quorvex::desk {

OrderedJson to_json(const FolderPickResult& result) {
  OrderedJson json = OrderedJson::object();
  json["cancelled"] = result.cancelled;
  json["folder"] = result.folder;
  return json;
}

Result<FolderPickResult> open_or_create_workspace(const DeskContext& ctx, const std::string& window_label) {
  auto picked = ctx.dialogs.pick_folder({kOpenWorkspaceTitle, window_label});
  if (!picked.ok()) {
    // A dialog that reports the cancellation as its error is still a cancellation.
    if (picked.error() == kWorkspaceSelectionCancelled) return FolderPickResult{true, {}};
    return Err(picked.error());
  }
  if (!picked->has_value()) return FolderPickResult{true, {}};
  auto folder = paths::canonical_path_string(to_valid_utf8((*picked)->string()));
  if (!folder.ok()) return Err(folder.error());
  Status emitted = ctx.events.emit(kOpenWorkspaceEvent,
                                   Json{{"active", true}, {"rootPath", *folder}, {"windowLabel", window_label}});
  if (!emitted.ok()) return Err(emitted.error());
  return FolderPickResult{false, std::move(folder).value()};
}

}  // namespace quorvex::desk

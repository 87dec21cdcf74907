#include "desk/workspace_open.h"

#include <utility>

#include "shell/app.h"
#include "support/text.h"
#include "system/folder_picker.h"
#include "system/path_checks.h"

namespace quorvex::desk {

OrderedJson to_json(const FolderPickResult& result) {
  OrderedJson json = OrderedJson::object();
  json["cancelled"] = result.cancelled;
  json["folder"] = result.folder;
  return json;
}

Result<FolderPickResult> open_or_create_workspace(shell::App& app, const std::string& window_label) {
  auto picked = system::pick_folder_with_dialog(app, window_label, kOpenWorkspaceTitle);
  if (!picked.ok()) {
    // A dialog that reports the cancellation as its error is still a cancellation.
    if (picked.error() == kWorkspaceSelectionCancelled) return FolderPickResult{true, {}};
    return Err(picked.error());
  }
  if (!picked->has_value()) return FolderPickResult{true, {}};
  auto folder = system::canonical_path_string(to_valid_utf8((*picked)->string()));
  if (!folder.ok()) return Err(folder.error());
  Status emitted =
      app.emit(kOpenWorkspaceEvent, Json{{"active", true}, {"rootPath", *folder}, {"windowLabel", window_label}});
  if (!emitted.ok()) return Err(emitted.error());
  return FolderPickResult{false, std::move(folder).value()};
}

}  // namespace quorvex::desk

#include "desk/workspace_open.h"

#include <optional>
#include <string>
#include <utility>

#include "records/record_json.h"
#include "system/folder_picker.h"

namespace quorvex::desk {

const records::RecordDescription<OpenWorkspaceEvent>& describe(records::Tag<OpenWorkspaceEvent>) {
  using R = OpenWorkspaceEvent;
  static const auto description = records::RecordDescription<R>("OpenWorkspaceEvent")
                                      .required("active", &R::active)
                                      .required("rootPath", &R::root_path)
                                      .required("windowLabel", &R::window_label);
  return description;
}

const records::RecordDescription<FolderPickResult>& describe(records::Tag<FolderPickResult>) {
  using R = FolderPickResult;
  static const auto description = records::RecordDescription<R>("FolderPickResult")
                                      .required("cancelled", &R::cancelled)
                                      .required("folder", &R::folder);
  return description;
}

OrderedJson to_json(const FolderPickResult& result) {
  OrderedJson json = OrderedJson::object();
  json["cancelled"] = result.cancelled;
  json["folder"] = result.folder;
  return json;
}

runtime::Task<Result<FolderPickResult>> open_or_create_workspace(DeskContext ctx, runtime::Runtime& runtime,
                                                                 std::string window_label) {
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  std::string title = kOpenWorkspaceTitle;
  auto picked = co_await system::pick_canonical_folder(ctx.dialogs, runtime, window_label, std::move(title));
  if (!picked.ok()) co_return Err(picked);
  if (!picked->has_value()) co_return FolderPickResult{true, {}};
  std::string folder = std::move(**picked);
  Status emitted = ctx.events.emit(kOpenWorkspaceEvent, records::to_json_value(OpenWorkspaceEvent{true, folder, window_label}));
  if (!emitted.ok()) co_return Err(emitted);
  co_return FolderPickResult{false, std::move(folder)};
}

}  // namespace quorvex::desk

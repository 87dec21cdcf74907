#include "system/folder_picker.h"

#include <utility>

#include "paths/path_checks.h"
#include "support/text.h"

namespace quorvex::system {

Result<std::optional<std::string>> pick_canonical_folder(ports::Dialogs& dialogs, const std::string& parent_window_label,
                                                         const std::string& title) {
  auto picked = dialogs.pick_folder({title, parent_window_label});
  if (!picked.ok()) return Err(picked.error());
  if (!picked->has_value()) return std::optional<std::string>();
  auto folder = paths::canonical_path_string(to_valid_utf8((*picked)->string()));
  if (!folder.ok()) return Err(folder.error());
  return std::optional<std::string>(std::move(folder).value());
}

}  // namespace quorvex::system

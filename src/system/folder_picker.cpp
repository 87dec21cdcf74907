#include "system/folder_picker.h"

#include <future>
#include <utility>

#include "platform/backend.h"
#include "shell/app.h"
#include "support/text.h"
#include "system/path_checks.h"

namespace quorvex::system {

Result<std::optional<std::filesystem::path>> pick_folder_with_dialog(shell::App& app,
                                                                     const std::string& parent_window_label,
                                                                     const std::string& title) {
  platform::DialogOptions options;
  options.title = title;
  options.parent_window_label = parent_window_label;
  try {
    return app.run_on_main_thread_sync([&app, options] { return app.backend().pick_folder(options); });
  } catch (const std::future_error&) {
    // The main thread dropped the work (its loop had ended) before answering.
    return Err(kFolderPickerDropped);
  }
}

Result<std::optional<std::string>> pick_canonical_folder(shell::App& app, const std::string& parent_window_label,
                                                         const std::string& title) {
  auto picked = pick_folder_with_dialog(app, parent_window_label, title);
  if (!picked.ok()) return Err(picked.error());
  if (!picked->has_value()) return std::optional<std::string>();
  auto folder = canonical_path_string(to_valid_utf8((*picked)->string()));
  if (!folder.ok()) return Err(folder.error());
  return std::optional<std::string>(std::move(folder).value());
}

}  // namespace quorvex::system

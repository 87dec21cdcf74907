#include "system/folder_picker.h"

#include <future>

#include "platform/backend.h"
#include "shell/app.h"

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

}  // namespace quorvex::system

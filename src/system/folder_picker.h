#pragma once
// The native pick-folder dialog, shown on the main thread whatever thread asks.

#include <filesystem>
#include <optional>
#include <string>

#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::system {

inline constexpr const char* kFolderPickerDropped = "UI thread dropped the folder-picker result.";

// The chosen folder, or none when the user cancelled. On the main thread the dialog is shown at
// once; from any other thread it is handed to the main thread and the caller blocks until it
// closes, so the main thread must never wait for a caller of this.
Result<std::optional<std::filesystem::path>> pick_folder_with_dialog(shell::App& app,
                                                                     const std::string& parent_window_label,
                                                                     const std::string& title);

// The folder dialog, then the chosen folder checked as a workspace root (canonical_path_string):
// the canonical folder text, none when the user cancelled, or the dialog's or the check's error.
Result<std::optional<std::string>> pick_canonical_folder(shell::App& app, const std::string& parent_window_label,
                                                         const std::string& title);

}  // namespace quorvex::system

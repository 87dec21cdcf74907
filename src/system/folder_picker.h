#pragma once
// Picking a folder for a workspace: the native dialog, then the chosen folder
// checked as a workspace root.

#include <optional>
#include <string>

#include "ports/dialogs.h"
#include "support/result.h"

namespace quorvex::system {

// The canonical folder text (canonical_path_string), none when the user cancelled, or the dialog's
// or the check's error.
Result<std::optional<std::string>> pick_canonical_folder(ports::Dialogs& dialogs, const std::string& parent_window_label,
                                                         const std::string& title);

}  // namespace quorvex::system

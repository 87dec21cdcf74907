#pragma once
// Picking a folder for a workspace: the native dialog, awaited, then the chosen
// folder checked as a workspace root.

#include <optional>
#include <string>

#include "ports/dialogs.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::system {

// The canonical folder text (canonical_path_string), none when the user cancelled, or the dialog's
// or the check's error. No thread is held while the dialog is open; the check reads the disk on
// the blocking pool.
runtime::Task<Result<std::optional<std::string>>> pick_canonical_folder(ports::Dialogs& dialogs,
                                                                        runtime::Runtime& runtime,
                                                                        std::string parent_window_label,
                                                                        std::string title);

}  // namespace quorvex::system

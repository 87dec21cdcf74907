#pragma once
// The native dialogs the features may show.
//
// A dialog is shown on the main thread. A task awaits it (pick_folder_async)
// and holds no runtime thread while it is open, so other commands keep being
// answered meanwhile. There is no blocking form: a caller waiting for a
// dialog would hold its thread for as long as a person looks at it.

#include <filesystem>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::ports {

struct FolderDialog {
  std::string title;
  std::string parent_window_label;  // may be empty
};

// The chosen folder, or none when the user cancelled.
using PickedFolder = Result<std::optional<std::filesystem::path>>;

inline constexpr const char* kFolderPickerDropped = "UI thread dropped the folder-picker result.";

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows the dialog on the main thread and completes when it closes. A task
  // cancelled meanwhile ends with operation_aborted; the dialog's answer is
  // then dropped. kFolderPickerDropped when the main loop had ended.
  virtual runtime::Task<PickedFolder> pick_folder_async(FolderDialog dialog) = 0;
};

}  // namespace quorvex::ports

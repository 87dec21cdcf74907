#pragma once
// The native dialogs the features may show.
//
// A dialog is shown on the main thread. A task awaits it (pick_folder_async)
// and holds no runtime worker while it is open; the blocking form serves the
// main thread itself (the dialog runs inline) and threads that may block
// (the blocking pool), never a runtime worker.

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
inline constexpr const char* kFolderPickerOnWorker =
    "The folder dialog was asked for by blocking a runtime worker; it must be awaited.";

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Blocks the caller until the dialog closes, so the main thread must never
  // wait for a caller of this. Refused (kFolderPickerOnWorker) on a runtime
  // worker.
  virtual PickedFolder pick_folder(const FolderDialog& dialog) = 0;

  // Shows the dialog on the main thread and completes when it closes. A task
  // cancelled meanwhile ends with operation_aborted; the dialog's answer is
  // then dropped.
  virtual runtime::Task<PickedFolder> pick_folder_async(FolderDialog dialog) = 0;
};

}  // namespace quorvex::ports

#pragma once
// The native dialogs the features may show.

#include <filesystem>
#include <optional>
#include <string>

#include "support/result.h"

namespace quorvex::ports {

struct FolderDialog {
  std::string title;
  std::string parent_window_label;  // may be empty
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The chosen folder, or none when the user cancelled. The dialog is shown on
  // the main thread; a caller on another thread waits until it closes, so the
  // main thread must never wait for a caller of this.
  virtual Result<std::optional<std::filesystem::path>> pick_folder(const FolderDialog& dialog) = 0;
};

}  // namespace quorvex::ports

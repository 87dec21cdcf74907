#pragma once
// A new window opened on a folder, for a Roduzazed job a peer drives when no window shows the
// job's folder yet. The window is made on the application's main thread while the caller waits.

#include <string>

#include "support/result.h"

namespace quorvex::ports {

class CodingWindows {
 public:
  virtual ~CodingWindows() = default;

  // Opens a window on the folder and answers its label, or why it could not. Blocks the calling
  // thread until the window is made: call it on the blocking pool, never on a runtime worker or the
  // main thread.
  virtual Result<std::string> open_coding_window(const std::string& folder) const = 0;
};

}  // namespace quorvex::ports

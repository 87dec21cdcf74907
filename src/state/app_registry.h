#pragma once
// What the core keeps per application window (by window label), and the
// terminal sessions of the command-line-wrapper commands. Every operation by
// label creates the window's entry when it is missing.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::terminal {
struct NativeTerminalSession;  // the terminal core's session
}  // namespace quorvex::terminal

namespace quorvex::state {

inline constexpr const char* kDesktopStateLockFailed = "Internal desktop state lock failed.";

struct WindowEntry {
  std::optional<std::filesystem::path> workspace_root;  // absent until a folder is attached
};

using WindowMap = std::map<std::string, WindowEntry>;
using CliWrapperSessionMap = std::map<std::string, std::shared_ptr<terminal::NativeTerminalSession>>;

class AppRegistry {
 public:
  AppRegistry();

  // The window map; a poisoned lock answers "Internal desktop state lock failed.".
  Result<NamedMutex<WindowMap>::Guard> lock_windows();
  // The window map for start-up, where a poisoned lock is fatal ("desktop registry lock").
  NamedMutex<WindowMap>::Guard lock_windows_or_fatal();

  Result<NamedMutex<CliWrapperSessionMap>::Guard> lock_cli_wrapper_sessions();

  // Drops the entry of a window that went away; a poisoned lock leaves it.
  void remove_window(const std::string& label);

 private:
  NamedMutex<WindowMap> windows_;
  NamedMutex<CliWrapperSessionMap> cli_wrapper_sessions_;
};

}  // namespace quorvex::state

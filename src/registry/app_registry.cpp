#include "registry/app_registry.h"

#include <chrono>
#include <utility>

namespace quorvex::registry {

namespace {

constexpr const char* kProcessFolderUnknown = "The application's current folder was not read at start-up.";

// A finished wrapper session waits for the window to read or stop it; only when more than 64 have
// finished unread are the oldest dropped, so a window that never reads them cannot pile them up.
terminal::TerminalHostSettings cli_wrapper_host_settings() {
  terminal::TerminalHostSettings settings;
  settings.ended_session_keep = std::chrono::hours(24 * 365);
  settings.max_ended_sessions = 64;
  return settings;
}

}  // namespace

AppRegistry::AppRegistry(ports::AppPaths paths)
    : paths_(std::move(paths)),
      windows_("desktop registry lock"),
      cli_wrapper_sessions_("cli wrapper sessions lock",
                            std::make_unique<terminal::TerminalHost>(cli_wrapper_host_settings())),
      process_folder_(Err(kProcessFolderUnknown)) {}

Result<NamedMutex<WindowMap>::Guard> AppRegistry::lock_windows() {
  auto guard = windows_.lock();
  if (!guard.ok()) return Err(kDesktopStateLockFailed);
  return std::move(guard).value();
}

NamedMutex<WindowMap>::Guard AppRegistry::lock_windows_or_fatal() { return windows_.lock_or_fatal(); }

Result<NamedMutex<CliWrapperSessions>::Guard> AppRegistry::lock_cli_wrapper_sessions() {
  auto guard = cli_wrapper_sessions_.lock();
  if (!guard.ok()) return Err(kDesktopStateLockFailed);
  return std::move(guard).value();
}

void AppRegistry::remove_window(const std::string& label) {
  auto guard = windows_.lock();
  if (!guard.ok()) return;
  (*guard)->erase(label);
}

void AppRegistry::set_watch_starter(WatchStarter starter) { watch_starter_ = std::move(starter); }

}  // namespace quorvex::registry

#include "registry/app_registry.h"

#include <utility>

namespace quorvex::registry {

AppRegistry::AppRegistry(ports::AppPaths paths)
    : paths_(std::move(paths)), windows_("desktop registry lock") {}

Result<NamedMutex<WindowMap>::Guard> AppRegistry::lock_windows() {
  auto guard = windows_.lock();
  if (!guard.ok()) return Err(kDesktopStateLockFailed);
  return std::move(guard).value();
}

NamedMutex<WindowMap>::Guard AppRegistry::lock_windows_or_fatal() { return windows_.lock_or_fatal(); }

void AppRegistry::remove_window(const std::string& label) {
  auto guard = windows_.lock();
  if (!guard.ok()) return;
  (*guard)->erase(label);
}

void AppRegistry::set_watch_starter(WatchStarter starter) { watch_starter_ = std::move(starter); }

}  // namespace quorvex::registry

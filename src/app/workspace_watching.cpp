#include "app/workspace_watching.h"

#include <memory>
#include <utility>

#include "platform/tree_watcher.h"

namespace quorvex::app {
namespace fs = std::filesystem;

namespace {

class WatchedWorkspace final : public registry::WorkspaceWatcher {
 public:
  WatchedWorkspace(std::unique_ptr<workspace::WorkspaceChangeHandler> handler,
                   std::unique_ptr<platform::TreeWatcher> watcher)
      : handler_(std::move(handler)), watcher_(std::move(watcher)) {}

  ~WatchedWorkspace() override {
    watcher_.reset();  // no report reaches the handler after this
    handler_->stop();
  }

 private:
  std::unique_ptr<workspace::WorkspaceChangeHandler> handler_;
  std::unique_ptr<platform::TreeWatcher> watcher_;
};

}  // namespace

registry::WatchStarter make_workspace_watch_starter(workspace::WorkspaceChangeServices services) {
  return [services = std::move(services)](
             const std::string& /*label*/,
             const fs::path& root) -> Result<std::unique_ptr<registry::WorkspaceWatcher>> {
    auto handler = workspace::WorkspaceChangeHandler::start(root, services);
    workspace::WorkspaceChangeHandler* reports_to = handler.get();
    auto watcher = platform::TreeWatcher::start(
        root, [reports_to](FsEvent event) { reports_to->post(std::move(event)); });
    if (!watcher.ok()) return Err(watcher.error());  // the handler stops as it goes
    services.generations->set(root, 1);
    return std::unique_ptr<registry::WorkspaceWatcher>(
        std::make_unique<WatchedWorkspace>(std::move(handler), std::move(watcher).value()));
  };
}

void stop_workspace_watchers(registry::AppRegistry& registry) {
  auto windows = registry.lock_windows();
  if (!windows.ok()) return;
  for (auto& [label, entry] : **windows) entry.watcher.reset();
}

}  // namespace quorvex::app

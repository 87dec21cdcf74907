#include "app/workspace_watching.h"

#include <memory>
#include <utility>

#include "platform/tree_watcher.h"
#include "support/diag.h"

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

void forward_watcher_event(workspace::WorkspaceChangeHandler& handler, WatcherDelivery delivery) {
  if (auto* error = std::get_if<WatcherError>(&delivery)) {
    diag::line(diag::kDesktop, "workspace watcher error: " + error->text);
    return;
  }
  const bool handed = handler.post(std::get<FsEvent>(std::move(delivery)));
  (void)handed;  // a stopped handler takes no more changes
}

registry::WatchStarter make_workspace_watch_starter(workspace::WorkspaceChangeServices services) {
  return [services = std::move(services)](
             const std::string& /*label*/,
             const fs::path& root) -> Result<std::unique_ptr<registry::WorkspaceWatcher>> {
    auto handler = workspace::WorkspaceChangeHandler::start(root, services);
    workspace::WorkspaceChangeHandler* reports_to = handler.get();
    auto watcher = platform::TreeWatcher::start(
        root, [reports_to](FsEvent event) { forward_watcher_event(*reports_to, std::move(event)); },
        [reports_to](const std::string& error) { forward_watcher_event(*reports_to, WatcherError{error}); });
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

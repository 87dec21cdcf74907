#pragma once
// Watching the workspace a window attaches: the folder tree watcher reports every change under
// the root to a change handler of that workspace (workspace/workspace_change_handler.h), and the
// workspace's tree generation starts at 1. Dropping what the starter returns stops the watcher
// first, then the handler (its thread handles what was reported and is joined).

#include <string>
#include <variant>

#include "registry/app_registry.h"
#include "support/fs_event.h"
#include "workspace/workspace_change_handler.h"

namespace quorvex::app {

// A failure the workspace's tree watcher reports about itself.
struct WatcherError {
  std::string text;
};

// One delivery of a workspace's tree watcher.
using WatcherDelivery = std::variant<FsEvent, WatcherError>;

// A change goes to the workspace's change handler unchanged, without waiting; once the handler has
// stopped it is dropped without a word. A watcher error becomes the one line
// "[desktop] workspace watcher error: <text>" on standard error, and nothing is handed on.
void forward_watcher_event(workspace::WorkspaceChangeHandler& handler, WatcherDelivery delivery);

registry::WatchStarter make_workspace_watch_starter(workspace::WorkspaceChangeServices services);

// Stops every window's watcher and change handler (at exit, once the loop has stopped).
void stop_workspace_watchers(registry::AppRegistry& registry);

}  // namespace quorvex::app

#pragma once
// Watching the workspace a window attaches: the folder tree watcher reports every change under
// the root to a change handler of that workspace (workspace/workspace_change_handler.h), and the
// workspace's tree generation starts at 1. Dropping what the starter returns stops the watcher
// first, then the handler (its thread handles what was reported and is joined).

#include "registry/app_registry.h"
#include "workspace/workspace_change_handler.h"

namespace quorvex::app {

registry::WatchStarter make_workspace_watch_starter(workspace::WorkspaceChangeServices services);

// Stops every window's watcher and change handler (at exit, once the loop has stopped).
void stop_workspace_watchers(registry::AppRegistry& registry);

}  // namespace quorvex::app

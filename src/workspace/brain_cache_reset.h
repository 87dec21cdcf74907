#pragma once
// Emptying a window's brain cache: the cache folder of the window's open workspace is removed with
// everything in it (when it exists) and made again, empty and private. The open stores inside it
// close first, so their next use makes fresh ones; the registry then resets the folder
// (registry::reset_label_brain_cache). Blocks on the file system.

#include <string>

#include "brain/history_stores.h"
#include "registry/app_registry.h"
#include "support/result.h"

namespace quorvex::workspace {

Status reset_window_brain_cache(brain::HistoryStores& stores, registry::AppRegistry& registry,
                                const std::string& label);

}  // namespace quorvex::workspace

#pragma once
// Where a turn reads its thread's stored turns: the brain store of the workspace (or the unbound store for a
// turn without a folder), opened through the application's store owner. Reading blocks on the store file.

#include <optional>
#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "support/json.h"

namespace quorvex::turn {

struct StoredThreadSource {
  const ports::AppPaths& paths;
  brain::HistoryStores& stores;
};

// The thread with its turns; nothing when the store cannot be found or opened, the thread is not stored or
// the load fails.
std::optional<Json> load_turn_thread(const StoredThreadSource& source, const std::optional<std::string>& root,
                                     std::string_view thread_id);

}  // namespace quorvex::turn

#pragma once
// Where a turn reads its thread's stored turns: the brain store of the workspace (or the unbound store for a
// turn without a folder), opened through the application's store owner. The thread is read into its record
// once, here, as the store gives it. Reading blocks on the store file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "agent/turn/snapshot/stored_thread.h"

namespace quorvex::turn {

struct StoredThreadSource {
  const ports::AppPaths& paths;
  brain::HistoryStores& stores;
};

// The thread with its turns; nothing when the store cannot be found or opened, the thread is not stored or
// the load fails. With a history budget (estimated tokens; 0: every turn) the turns are read the newest first
// and only as far back as a previous-turns block within that budget and the answer of the turn before can
// reach (PreviousTurnsReach, without the turn `turn_id`): the older turns are left out, unread, so a turn of a
// long chat reads what it uses whatever the chat's length.
std::optional<StoredThread> load_turn_thread(const StoredThreadSource& source,
                                             const std::optional<std::string>& root, std::string_view thread_id,
                                             std::uint64_t history_budget = 0, std::string_view turn_id = {});

// The same thread with only the stored turn before the turn `turn_id` among its turns (what the answer of the
// turn before needs), reading none of the other turns' events.
std::optional<StoredThread> load_turn_thread_before(const StoredThreadSource& source,
                                                    const std::optional<std::string>& root,
                                                    std::string_view thread_id, std::string_view turn_id);

}  // namespace quorvex::turn

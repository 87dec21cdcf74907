#pragma once
// The window state a workspace's brain store keeps beside its threads: the workspace record
// (meta key "workspace") and the tab thread map (which thread each tab shows; the scope
// "__workspace__" is the desk chat). The map is always written as a whole.

#include <filesystem>
#include <string_view>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

inline constexpr std::string_view kWorkspaceScope = "__workspace__";

Status save_workspace_meta(HistoryStore& store, const Json& project);

// Empties `tab_thread_map` and refills it from the string members of `map`; anything but a
// non-empty object leaves it empty. Runs on the caller's connection and transaction.
Status replace_tab_thread_map(sqlite::Connection& connection, const Json& map);

// The same on a connection of its own, in one transaction: a failure keeps the earlier map.
Status save_tab_thread_map(HistoryStore& store, const Json& map);

// Makes the trimmed thread id the workspace's one mapped thread; a blank id changes nothing.
Status record_desk_chat_thread(HistoryStore& store, std::string_view thread_id);

}  // namespace quorvex::brain

#pragma once
// The CURRENT VERSIONS deposit a chat's thread keeps between turns, in the thread's metadata in the
// workspace's brain store. Both directions swallow every failure: a workspace without a brain store, a
// thread that is not stored and a write error leave things as they were.

#include <filesystem>
#include <optional>
#include <string>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "support/json.h"

namespace quorvex::turn {

// Writes the deposit (an absent one clears it) when the workspace's "workspace-history.sqlite" exists.
void store_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                    const std::filesystem::path& workspace_root, const std::string& thread_id,
                                    const std::optional<Json>& deposit);

// The stored deposit, or nothing.
std::optional<Json> load_turn_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                                       const std::filesystem::path& workspace_root,
                                                       const std::string& thread_id);

}  // namespace quorvex::turn

#pragma once
// The CURRENT VERSIONS deposit a chat's thread keeps between turns, in the thread's metadata in the
// workspace's brain store. Both directions swallow every failure: a workspace without a brain store, a
// thread that is not stored and a write error leave things as they were.

#include <filesystem>
#include <optional>
#include <string>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "records/current_versions_deposit.h"

namespace quorvex::turn {

// Writes the deposit's stored form (an absent one clears it) when the workspace's "workspace-history.sqlite"
// exists.
void store_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                    const std::filesystem::path& workspace_root, const std::string& thread_id,
                                    const std::optional<records::CurrentVersionsDeposit>& deposit);

// Removes the stored deposit when the thread holds one; a thread without one is not written to.
void clear_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                    const std::filesystem::path& workspace_root, const std::string& thread_id);

// The stored deposit read, or nothing.
std::optional<records::CurrentVersionsDeposit> load_turn_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                                       const std::filesystem::path& workspace_root,
                                                       const std::string& thread_id);

}  // namespace quorvex::turn

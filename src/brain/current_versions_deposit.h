#pragma once
// The CURRENT VERSIONS deposit a chat turn leaves on its thread: a JSON object kept under
// `currentVersionsDeposit` in the thread's metadata, beside whatever else the metadata holds.

#include <filesystem>
#include <optional>
#include <string_view>

#include "brain/history_store.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The deposit object; nothing for a blank id, a missing thread, no metadata or a deposit that
// is not an object. Metadata that is not valid JSON gives the JSON error text.
Result<std::optional<Json>> load_thread_current_versions_deposit(HistoryStore& store,
                                                                 std::string_view thread_id);

// Sets the deposit (an object) or removes it (anything else) and stamps `updated_at`, reading
// and writing the metadata under one write lock so no concurrent metadata write is lost.
// A thread that is not stored takes no deposit.
Status save_thread_current_versions_deposit(HistoryStore& store,
                                            std::string_view thread_id, const std::optional<Json>& deposit);

// Removes the thread's deposit when its metadata holds one; metadata without one is neither written nor
// stamped. True when it was removed.
Result<bool> clear_thread_current_versions_deposit(HistoryStore& store, std::string_view thread_id);

}  // namespace quorvex::brain

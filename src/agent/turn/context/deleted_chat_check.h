#pragma once
// Whether a chat a turn is about to start in was deleted: a queued message, a peer's message or a
// device's send that reaches a chat after its deletion starts nothing there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "ports/app_paths.h"

namespace quorvex::turn {

// What such a start answers.
inline constexpr const char* kChatDeleted = "This chat was deleted.";

// The chat's store is that of `root` (the unbound store without one); a store that does not exist or
// cannot be read holds no deleted chat. Blocks on the store.
bool chat_deleted(const ports::AppPaths& app, brain::HistoryStores& stores, const std::optional<std::string>& root,
                  std::string_view chat_id);

}  // namespace quorvex::turn

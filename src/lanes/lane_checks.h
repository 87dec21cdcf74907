#pragma once
// The small checks shared by the chat-lane code: argument checks, the column
// list normalisation and the test of a turn's surface. No state, no locks.

#include <string>
#include <string_view>
#include <vector>

#include "paths/same_path.h"
#include "support/result.h"
#include "support/text.h"

namespace quorvex::lanes {

inline constexpr const char* kChatIdRequired = "Chat id is required.";
inline constexpr const char* kFolderRequired = "Chat folder binding requires a non-empty folder path.";
inline constexpr std::size_t kMaxColumns = 3;

// The trimmed chat id; "Chat id is required." when blank.
Result<std::string> require_chat_id(std::string_view chat_id);
// The trimmed folder; "Chat folder binding requires a non-empty folder path." when blank.
Result<std::string> require_folder_path(std::string_view folder);

// Trimmed, non-blank, first appearance only, at most three, in the given order.
std::vector<std::string> normalize_column_chats(const std::vector<std::string>& chat_ids);

inline bool is_blank_text(std::string_view text) { return trim_white_space(text).empty(); }

// True for "local" and "desktop" (after trimming, letter case significant).
bool is_local_surface(std::string_view surface);

// Two paths name the same folder: equal as written, or equal once both are made
// canonical (paths/same_path.h).
using paths::is_same_path;

}  // namespace quorvex::lanes

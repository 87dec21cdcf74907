#pragma once
// Where the brain commands find their stores beyond the window's own (registry/window_registry.h):
// the store of a chat (its bound folder's, or the unbound one) and the store of a named folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::commands {

// The chat's store: its bound folder's, or the unbound store. A blank id fails with
// "Chat id is required for brain I/O.".
Result<std::filesystem::path> chat_brain_db_path(lanes::ChatLaneHost& lanes, std::string_view chat_id);

// workspace-history.sqlite in the brain folder of `folder` as given (the caller trims).
Result<std::filesystem::path> folder_brain_db_path(const ports::AppPaths& app, std::string_view folder);

}  // namespace quorvex::commands

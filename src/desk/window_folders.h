#pragma once
// The folder a window works on, and the id of a thread record.

#include <optional>
#include <string>

#include "desk/desk_context.h"
#include "lanes/chat_lane_host.h"
#include "support/json.h"

namespace quorvex::desk {

// The main folder (trimmed) of the window's desk chat's binding; none without one.
std::optional<std::string> desk_folder_for_window(lanes::ChatLaneHost& lanes, const std::string& window_label);
std::optional<std::string> desk_folder_for_window(const DeskContext& ctx, const std::string& window_label);
// The workspace root of the window's registry entry: the folder the window opened, whichever chat
// its desk or its focused split-view column holds; none before it opened one.
std::optional<std::string> window_attached_folder(const DeskContext& ctx, const std::string& window_label);
// desk_folder_for_window, else the workspace root of the window's registry entry.
std::optional<std::string> window_workspace_folder(const DeskContext& ctx, const std::string& window_label);
// window_workspace_folder, else, for a window that has no folder yet in this run of the app, the
// one it takes up again (reopen_last_workspace: the page's first look at its folder takes up the
// same one): the folder a chat made in the window before the page restored it belongs to. Reads the
// file system.
std::optional<std::string> window_folder_or_taken_up(const DeskContext& ctx, const std::string& window_label);
// The trimmed `id` of a thread record when it is a non-blank string.
std::optional<std::string> thread_id_of(const Json& thread);

}  // namespace quorvex::desk

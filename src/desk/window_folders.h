#pragma once
// The folder a window works on, and the id of a thread record.

#include <optional>
#include <string>

#include "desk/desk_context.h"
#include "support/json.h"

namespace quorvex::desk {

// The main folder (trimmed) of the window's desk chat's binding; none without one.
std::optional<std::string> desk_folder_for_window(const DeskContext& ctx, const std::string& window_label);
// desk_folder_for_window, else the workspace root of the window's registry entry.
std::optional<std::string> window_workspace_folder(const DeskContext& ctx, const std::string& window_label);
// The trimmed `id` of a thread record when it is a non-blank string.
std::optional<std::string> thread_id_of(const Json& thread);

}  // namespace quorvex::desk

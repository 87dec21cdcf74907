#pragma once
// The folders a window may list: the main and attached folders bound to its
// chats (the desk chat, the seated side chats and the split-view columns) and
// the workspace root the desktop registry has open for it. A folder is listable
// when its real location (symbolic links followed) is one of them or lies inside one.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_state.h"
#include "registry/app_registry.h"
#include "support/result.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::desk {

inline constexpr std::string_view kFolderNotOpenInWindow = "Folder is not open in this window: ";

// The window's folders by their canonical paths, each once. A bound folder that no longer
// passes the workspace folder check (missing, not a folder, the filesystem root) is left out.
std::vector<std::filesystem::path> window_listable_folders(lanes::ChatLaneState& lanes,
                                                           registry::AppRegistry& registry,
                                                           const std::string& label);

// The real location of `folder` when the window may list it; otherwise refused with
// kFolderNotOpenInWindow followed by the folder as given. A relative path, or one holding
// a NUL byte, is never listable.
Result<std::filesystem::path> require_window_listable_folder(lanes::ChatLaneState& lanes,
                                                             registry::AppRegistry& registry,
                                                             const std::string& label,
                                                             std::string_view folder);

// Every folder the application has open, by its real location, each once: the workspace of every
// window (writable) and the main and attached folders bound to any chat (writable when any binding
// may write it). A folder that no longer passes the workspace folder check is left out. These are
// the folders a page may name as the explicit folder of its file and terminal commands.
std::vector<workspace::OpenFolder> app_open_folders(lanes::ChatLaneState& lanes, registry::AppRegistry& registry);

}  // namespace quorvex::desk

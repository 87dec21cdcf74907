#pragma once
// Where the brain commands find their stores, in one place: the store of the workspace open in
// the calling window, the store of a chat (its bound folder's, or the unbound one), the store of a
// named folder, and the window's brain folder with the files beside the stores. Also the two
// facts the commands read from managed state: a chat's folder binding (and binding a new chat),
// and which Roduzazed jobs are live.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "state/app_registry.h"
#include "state/chat_binding.h"
#include "state/chat_lane_host.h"
#include "state/roduzazed_host_controller.h"
#include "support/result.h"

namespace quorvex::commands {

inline constexpr const char* kOpenWorkspaceFirst = "Open a workspace folder before running this command.";

// The workspace root recorded for the window (its registry entry is created when missing).
Result<std::filesystem::path> window_workspace_root(state::AppRegistry& registry,
                                                    const std::string& window_label);

// workspace-history.sqlite / workspace-blocks.sqlite in the window workspace's brain folder (created).
Result<std::filesystem::path> window_brain_db_path(state::AppRegistry& registry,
                                                   const std::string& window_label);
Result<std::filesystem::path> window_blocks_db_path(state::AppRegistry& registry,
                                                    const std::string& window_label);
// The window workspace's brain folder itself, not created.
Result<std::filesystem::path> window_brain_cache_dir(state::AppRegistry& registry,
                                                     const std::string& window_label);
// The brain folder (created) joined with the cleaned relative path.
Result<std::filesystem::path> window_brain_debug_file_path(state::AppRegistry& registry,
                                                           const std::string& window_label,
                                                           std::string_view relative);

// Backslashes become slashes, leading slashes go, "." parts are skipped; "..", a root or a drive
// prefix fails with "WorkspaceBrain cache path must be relative.", nothing left with
// "WorkspaceBrain cache path is empty.".
Result<std::filesystem::path> normalize_brain_relative_path(std::string_view text);

// The main folder of the chat's binding; none for a blank id, an unbound chat or a poisoned lock.
std::optional<std::string> chat_main_folder(state::ChatLaneHost& lanes, std::string_view chat_id);
std::optional<state::ChatBinding> chat_binding(state::ChatLaneHost& lanes, std::string_view chat_id);

// The chat's store: its bound folder's, or the unbound store. A blank id fails with
// "Chat id is required for brain I/O.".
Result<std::filesystem::path> chat_brain_db_path(state::ChatLaneHost& lanes, std::string_view chat_id);

// workspace-history.sqlite in the brain folder of `folder` as given (the caller trims).
Result<std::filesystem::path> folder_brain_db_path(std::string_view folder);

// Binds a chat to a folder: the same folder again keeps the binding, another folder is refused,
// a new binding is recorded and the bindings file rewritten.
Result<state::ChatBinding> bind_chat_folder(state::ChatLaneHost& lanes, std::string_view chat_id,
                                            std::string_view folder);

// Ids of the jobs that are running or being cancelled.
std::set<std::string> live_roduzazed_job_ids(state::RoduzazedHostController& controller);

}  // namespace quorvex::commands

#pragma once
// The chats the peer routes open for a folder a peer names. The folder is checked as a folder a chat
// may write into (absolute, existing, a folder, neither the filesystem root nor a system folder) and
// used by its canonical path. Each operation touches the disk and the brain stores: call it on the
// blocking pool.

#include <optional>
#include <string>
#include <string_view>

#include "peer/core/peer_services.h"
#include "ports/app_paths.h"
#include "support/result.h"

namespace quorvex::peer {

struct PeerChat {
  std::string thread_id;
  std::string folder;                       // canonical
  std::optional<std::string> window_label;  // the window the chat is seated in, or whose folder it is
};

// The canonical folder, or why it cannot be a chat's folder or is not for a peer to open: the home
// folder, the application's own folders and any folder that holds them are refused
// (paths/own_folders.h).
Result<std::string> check_peer_folder(const ports::AppPaths& app, std::string_view folder);

// The open window whose workspace folder is this one (the first such in the window order).
std::optional<std::string> window_showing_folder(const PeerServices& services, const std::string& folder);

// A new, empty side chat of the folder where the user sees it: seated in the window showing the
// folder, else in "main", else in the first open window, and routed to that window; with no window
// open, a chat made for the folder alone. `folder` as check_peer_folder answered it.
Result<PeerChat> open_peer_side_chat(const PeerServices& services, const std::string& folder);

// A new chat of the folder that touches no window; the label is the window showing the folder.
// `folder` as check_peer_folder answered it.
Result<PeerChat> create_peer_folder_chat(const PeerServices& services, const std::string& folder);

}  // namespace quorvex::peer

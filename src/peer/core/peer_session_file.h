#pragma once
// `peer-session.json` in the command-line configuration folder: how the
// command line and outside peers find the running instance's peer server.
// Written at each start of the peer server, removed at exit by the instance
// that wrote it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::peer {

inline constexpr const char* kPeerSessionFileName = "peer-session.json";

// The file's path in the command-line configuration folder (ports::AppPaths::config), which is
// created; "environment variable not found" when that folder is unknown (empty).
Result<std::filesystem::path> peer_session_path(const std::filesystem::path& config_folder);

// {"baseUrl","port","token","version"} pretty-printed, keys in that order.
OrderedJson peer_session_document(std::uint16_t port, const std::string& token);

// Replaces the file atomically with this instance's session. The file is
// readable by its owner only (mode 0600) from the moment it appears.
Status write_peer_session_file(const std::filesystem::path& config_folder, std::uint16_t port,
                               const std::string& token);

// Deletes the file when it still holds `token`, so an instance that exits
// never removes the session of an instance started after it. An empty token
// deletes nothing. Failures are ignored.
void remove_peer_session_file_if_owned(const std::filesystem::path& config_folder, const std::string& token);

}  // namespace quorvex::peer

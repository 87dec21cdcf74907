#pragma once
// The running instance's peer session as the command line reads it from
// peer-session.json: the bearer token and the server's base address.

#include <filesystem>
#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex::cli {

struct PeerSession {
  std::string token;
  std::string base_url;  // "http://127.0.0.1:<port>", without a trailing "/"
  bool operator==(const PeerSession&) const = default;
};

// The session a parsed peer-session.json describes. `token` must be a
// non-blank string; the address is `baseUrl` (else `base_url`), trimmed, or,
// when that is blank or missing, "http://127.0.0.1:" and `port` for a port
// from 17834 to 17850. Only a plain-http address of this computer (127.0.0.1,
// localhost, [::1]) with a port and no path counts, so the token is never
// sent anywhere else. None when either part is missing.
std::optional<PeerSession> peer_session_from_document(const Json& document);

// Reads the session file. A missing, unreadable or oversized file, one that
// another user owns or may write, and text that is not JSON all give none.
std::optional<PeerSession> read_peer_session(const std::filesystem::path& session_file);

}  // namespace quorvex::cli

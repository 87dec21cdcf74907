#pragma once
// Whether the running instance's peer server, and its model provider, are
// ready: GET /v1/ready with the session's bearer token.

#include <chrono>
#include <string_view>

#include "cli/peer_session.h"

namespace quorvex::cli {

enum class PeerReadiness {
  ready,        // the peer and its provider are ready
  peer_only,    // the peer answers, its provider is not ready yet
  unreachable,  // no usable answer
};

// The readiness an answer gives: a 2xx status whose body is a JSON object with
// `ok` or `peerReady` true is ready when `providerReady` is true as well, and
// peer-only otherwise; anything else is unreachable.
PeerReadiness readiness_of_answer(int status, std::string_view body);

// Asks the session's server. Blocking: no connection, a time-out or any
// other failure is unreachable.
PeerReadiness probe_peer_ready(const PeerSession& session, std::chrono::milliseconds timeout);

}  // namespace quorvex::cli

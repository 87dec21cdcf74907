#pragma once
// Whether the running instance's peer server, and its model provider, are
// ready: GET /v1/ready with the session's bearer token, once the server has
// proved it is the app that wrote the session.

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

// Whether the server on the session's port proves it holds the session's token, for a fresh nonce
// (support/peer_proof.h), asked without the token. Blocking; any failure is false.
bool listener_holds_token(const PeerSession& session, std::chrono::milliseconds timeout);

// Asks the session's server, once it proved it holds the token (else it is never sent, and the server
// is unreachable). Blocking: no connection, a time-out or any other failure is unreachable.
PeerReadiness probe_peer_ready(const PeerSession& session, std::chrono::milliseconds timeout);

}  // namespace quorvex::cli

#pragma once
// The bearer token a peer request carries.

#include "cli/peer_session.h"
#include "http/http_client.h"

namespace quorvex::cli {

// "Authorization: Bearer <token>".
inline http::HttpHeader bearer_header(const PeerSession& session) {
  return http::HttpHeader{"Authorization", "Bearer " + session.token};
}

}  // namespace quorvex::cli

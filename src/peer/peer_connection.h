#pragma once
// One request of a peer, as the peer server hands it over: its Host (or the authority of a target in
// absolute form) must name this server, 127.0.0.1 or localhost with its port or none (400 {"ok":false,
// "error":"The request's host is not this server."} otherwise, before anything else). `GET /v1/proof`
// then answers {"proof": ...}, the proof of this start's token for the nonce of its
// X-Quorvex-Proof-Nonce header (support/peer_proof.h), without a token (400 {"ok":false,"error":"A
// proof needs a nonce of 32 to 128 hexadecimal digits."} for a missing or ill-formed nonce). Every
// other request is checked for this start's bearer token (401 {"ok":false,"error":"Unauthorized."} otherwise), then
// found by method and path in the route table (HEAD is served as GET without a body):
//
//   GET  /v1/ready, /v1/events (peer_event_stream.h)
//   POST /v1/oneshot, /v1/handle, /v1/message, /v1/desk (routes/turn_routes.h)
//   POST /v1/ensure-thread, /v1/attach, /v1/prep, /v1/cancel, /v1/release, /v1/roduzazed-tool,
//        /v1/install-framework (routes/job_routes.h)
//
// An unknown path is answered 404 {"ok":false,"error":"Not found."}, a known one asked with another
// method 405 {"ok":false,"error":"Method not allowed."}. A POST route gets its body as a JSON object
// ({} for an empty body); any other body is answered 400 {"ok":false,"error":"Request body is not a
// JSON object."}.
//
// The checks, the refusals, /v1/ready and the event stream are served where the connection lives;
// every other route, which may start a turn or read a store, runs on a strand of its own on
// `routes_on` when that is given (a server on a thread of its own), and its answer comes back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/http_server.h"
#include "peer/core/peer_controller.h"
#include "peer/core/peer_services.h"
#include "runtime/runtime.h"

namespace quorvex::peer {

inline constexpr const char* kUnauthorizedText = "Unauthorized.";
inline constexpr const char* kNotFoundText = "Not found.";
inline constexpr const char* kMethodNotAllowedText = "Method not allowed.";
inline constexpr const char* kNotThisServerText = "The request's host is not this server.";
inline constexpr const char* kBodyNotObjectText = "Request body is not a JSON object.";
inline constexpr const char* kProofNeedsNonceText = "A proof needs a nonce of 32 to 128 hexadecimal digits.";

// What every request of one start of the server is served with.
struct PeerServing {
  std::shared_ptr<const PeerServices> services;
  std::shared_ptr<PeerController> controller;
  std::string token;     // this start's token
  std::string base_url;  // "http://127.0.0.1:<port>"
  std::uint16_t port = 0;  // the port it listens on: a request's Host must name it
  // The runtime's workers, for routes that do real work; none: they run where the connection lives.
  std::optional<runtime::Executor> routes_on;
};

// `serving` is the handler's own (the server keeps its handler while a connection is served), held
// by reference so that no request touches the count every peer thread shares.
// The answer given at once, where the connection lives, to a plain GET (net/http_plain_head.h) of
// /v1/ready that carries this start's token and a Host naming this server: the ready text, as
// handle_peer_request answers it. None for any other head, which handle_peer_request then serves.
std::optional<net::HttpQuickAnswer> quick_peer_answer(const PeerServing& serving, const net::HttpHeadView& head);

runtime::Task<void> handle_peer_request(const std::shared_ptr<const PeerServing>& serving, net::HttpRequest request,
                                        net::HttpResponder& respond);

}  // namespace quorvex::peer

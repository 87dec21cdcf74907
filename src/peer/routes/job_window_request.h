#pragma once
// How the job routes ask the window that shows a peer's Roduzazed job: one host-turn request with
// the route's payload, given up when the peer goes away, and its outcome as the peer's reply.
//
//   The window answered an object with `ok` not false: 200 with that object.
//   The window refused ({ok: false, error, ...}):    409 with the window's object unchanged.
//   The request timed out:                           504 with the request's error text.
//   Any other failure of the request (no window bound, no host-turn worker ready, the window
//   closed, the reply channel closed) or an answer that is not an object: 502 with its text.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "peer/core/peer_route.h"
#include "support/result.h"

namespace quorvex::peer {

// Every peer action of a job waits this long for the window's answer.
inline constexpr std::uint64_t kJobWindowRequestTimeoutMs = 30'000;
inline constexpr const char* kWindowAnswerNotObject = "The Quorvex window's answer is not a JSON object.";
inline constexpr const char* kPeerWentAway = "The peer request was cancelled.";

// The reply for a finished request: its answer, or its error text.
PeerReply window_request_reply(const Result<Json>& answer);

// Whether an answer is the window's consent to go on: an object whose `ok` is not false.
bool window_agreed(const Json& answer);

// Sends the request and waits for it, at most `timeout_ms` or until the call's stop token fires
// (then none).
runtime::Task<std::optional<Result<Json>>> ask_job_window(const PeerRouteCall& call, std::string action, Json payload,
                                                          std::uint64_t timeout_ms = kJobWindowRequestTimeoutMs);

// The trimmed text under the first of the keys the body has ("" when that value is not a text).
std::string body_text(const Json& body, std::initializer_list<const char*> keys);

}  // namespace quorvex::peer

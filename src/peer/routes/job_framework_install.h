#pragma once
// A peer's framework install in a chat's folder. The target must lie inside the chat's bound folder,
// and the user decides in the chat's window before anything is written or downloaded: the window
// shows one question ("host_turn_ask", the ask-the-user gate of its host-turn responder) and only
// the answer "install" lets the pinned scaffold run.

#include <cstdint>
#include <string>

#include "peer/core/peer_route.h"

namespace quorvex::peer {

inline constexpr const char* kInstallQuestionId = "install_framework";
inline constexpr const char* kInstallOptionYes = "install";
inline constexpr const char* kInstallOptionNo = "decline";
inline constexpr const char* kInstallDeclined = "The user declined the framework install.";
// How long the user may take to answer.
inline constexpr std::uint64_t kInstallQuestionTimeoutMs = 1'800'000;

// The ask request's body for the chat and its pending turn: the one question with its two options.
Json install_question_payload(const std::string& thread_id, const std::string& turn_id, const std::string& framework,
                              const std::string& target);

// Whether the window's answer to that question chose "install".
bool install_consented(const Json& answer);

// POST /v1/install-framework; see job_routes.h.
runtime::Task<PeerReply> install_peer_framework(PeerRouteCall call);

}  // namespace quorvex::peer

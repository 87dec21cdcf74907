#pragma once
// The hosted whiteboard scene service: the checked scene body goes to it as one JSON POST and its
// answer (the drawable scene script, or the service's own failure reply) comes back as it came. Its
// address is a setting with no default; without one the call says so plainly and sends nothing.
// Blocking: run it on the blocking pool.

#include <chrono>
#include <optional>
#include <string>

#include <vector>

#include "agent/tools/whiteboard/whiteboard_input.h"
#include "records/description.h"
#include "runtime/cancellation.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::string_view kWhiteboardServiceNotConfigured =
    "The whiteboard scene service is not configured (set QUORVEX_WHITEBOARD_URL).";

// What the service is sent: {"openRouterKey" (when not empty), "scenes": the checked scenes}.
struct WhiteboardSceneBody {
  std::string open_router_key;
  std::vector<WhiteboardScene> scenes;
};
const records::RecordDescription<WhiteboardSceneBody>& describe(records::Tag<WhiteboardSceneBody>);

struct WhiteboardServiceRequest {
  std::optional<std::string> service_url;  // http(s) address the scene body is posted to
  WhiteboardSceneBody scene_body;
  std::chrono::milliseconds timeout{180'000};
  std::optional<runtime::CancellationToken> cancel;
};

// What the service answered, whatever the status.
struct WhiteboardServiceAnswer {
  int status = 0;
  std::string body;
};

// The trimmed address: kWhiteboardServiceNotConfigured for a missing or blank one, and a refusal of
// one that is not an http(s) address with a host.
Result<std::string> whiteboard_service_address(const std::optional<std::string>& service_url);

// Posts the scene body to the address; the answer, or why it could not be sent or read (the
// service address's refusal, "Whiteboard scenes could not be written as JSON: ..." or the
// transport's own text).
Result<WhiteboardServiceAnswer> post_whiteboard_scenes(const WhiteboardServiceRequest& request);

}  // namespace quorvex::tools

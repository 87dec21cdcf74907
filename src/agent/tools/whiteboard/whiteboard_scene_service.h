#pragma once
// The hosted whiteboard scene service: the checked scene body goes to it as one JSON POST and its JSON
// object reply (the drawable scene script) comes back. Its address is a setting with no default; without
// one the call says so plainly and sends nothing. Blocking: run it on the blocking pool.
//
// post_whiteboard_scenes gives the answer as it came (status and body) for a caller that reads the
// service's own failure replies; request_whiteboard_scene_script takes only a JSON object from a 2xx.

#include <chrono>
#include <optional>
#include <string>

#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::string_view kWhiteboardServiceNotConfigured =
    "The whiteboard scene service is not configured (set QUORVEX_WHITEBOARD_URL).";

struct WhiteboardServiceRequest {
  std::optional<std::string> service_url;  // http(s) address the scene body is posted to
  Json scene_body;                         // {"scenes": [...]} from parse_whiteboard_scenes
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

// The reply object. Fails with kWhiteboardServiceNotConfigured for a missing or blank address, with the
// transport's text, with "Whiteboard scene service returned <status>: <start of the body>" for a status
// outside 2xx, and when the reply is not a JSON object.
Result<Json> request_whiteboard_scene_script(const WhiteboardServiceRequest& request);

}  // namespace quorvex::tools

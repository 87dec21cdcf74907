#include "peer/routes/job_window_request.h"

#include <string_view>
#include <utility>

#include "agent/core/host_turn_request.h"
#include "registry/window_routing.h"

namespace quorvex::peer {
namespace {

constexpr std::string_view kTimedOutPrefix = "Host turn request timed out after ";

}  // namespace

PeerReply window_request_reply(const Result<Json>& answer) {
  if (!answer.ok()) {
    const bool timed_out = std::string_view(answer.error()).starts_with(kTimedOutPrefix);
    return peer_error(timed_out ? 504 : 502, answer.error());
  }
  if (!answer->is_object()) return peer_error(502, kWindowAnswerNotObject);
  return PeerReply{window_agreed(*answer) ? 200u : 409u, OrderedJson(*answer)};
}

bool window_agreed(const Json& answer) {
  if (!answer.is_object()) return false;
  const Json* ok = find_member(answer, "ok");
  return !(ok && ok->is_boolean() && !ok->get<bool>());
}

runtime::Task<std::optional<Result<Json>>> ask_job_window(const PeerRouteCall& call, std::string action, Json payload,
                                                          std::uint64_t timeout_ms) {
  auto request = tools::emit_host_turn_request(call.services->roduzazed->windows, std::move(payload), std::move(action),
                                              timeout_ms);
  return tools::await_host_turn_request_or_cancel(std::move(request), call.stop);
}

std::string body_text(const Json& body, std::initializer_list<const char*> keys) {
  return registry::first_present_text(body, keys);
}

}  // namespace quorvex::peer

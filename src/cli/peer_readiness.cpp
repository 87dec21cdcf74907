#include "cli/peer_readiness.h"

#include "cli/peer_auth.h"
#include "http/http_client.h"
#include "support/json.h"

namespace quorvex::cli {
namespace {

// A readiness answer is three flags.
constexpr std::size_t kMaxReadyBodyBytes = 64 * 1024;

}  // namespace

PeerReadiness readiness_of_answer(int status, std::string_view body) {
  if (status < 200 || status > 299) return PeerReadiness::unreachable;
  auto parsed = parse_json_within_depth(body);
  if (!parsed.ok() || !parsed->value.is_object()) return PeerReadiness::unreachable;
  const Json& answer = parsed->value;
  if (!is_true_member(answer, "ok") && !is_true_member(answer, "peerReady")) return PeerReadiness::unreachable;
  return is_true_member(answer, "providerReady") ? PeerReadiness::ready : PeerReadiness::peer_only;
}

PeerReadiness probe_peer_ready(const PeerSession& session, std::chrono::milliseconds timeout) {
  http::HttpRequest request;
  request.url = session.base_url + "/v1/ready";
  request.headers.push_back(bearer_header(session));
  request.timeout = timeout;
  request.connect_timeout = timeout;
  request.follow_redirects = false;
  request.max_body_bytes = kMaxReadyBodyBytes;
  const auto outcome = http::HttpClient().perform(request);
  if (!outcome.ok()) return PeerReadiness::unreachable;
  return readiness_of_answer(outcome.response.status, outcome.response.body);
}

}  // namespace quorvex::cli

#include "cli/peer_readiness.h"

#include "cli/peer_auth.h"
#include "http/http_client.h"
#include "support/json.h"
#include "support/peer_proof.h"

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

bool listener_holds_token(const PeerSession& session, std::chrono::milliseconds timeout) {
  const std::string nonce = new_peer_proof_nonce();
  http::HttpRequest request;
  request.url = session.base_url + std::string(kPeerProofPath);
  request.headers.push_back({std::string(kPeerProofNonceHeader), nonce});
  request.timeout = timeout;
  request.connect_timeout = timeout;
  request.follow_redirects = false;
  request.max_body_bytes = kMaxReadyBodyBytes;
  const auto outcome = http::HttpClient().perform(request);
  if (!outcome.ok() || outcome.response.status != 200) return false;
  auto parsed = parse_json_within_depth(outcome.response.body);
  if (!parsed.ok() || !parsed->value.is_object()) return false;
  auto proof = parsed->value.find("proof");
  if (proof == parsed->value.end() || !proof->is_string()) return false;
  return peer_proofs_match(proof->get<std::string>(), peer_token_proof(session.token, nonce));
}

PeerReadiness probe_peer_ready(const PeerSession& session, std::chrono::milliseconds timeout) {
  // The token goes only to the app that wrote the session, not to what took its port after it ended.
  if (!listener_holds_token(session, timeout)) return PeerReadiness::unreachable;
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

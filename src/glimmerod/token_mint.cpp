#include "glimmerod/token_mint.h"

#include <chrono>

#include "glimmerod/service_address.h"
#include "http/http_client.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::glimmerod {

namespace {

constexpr std::chrono::seconds kMintTimeout{30};
constexpr std::size_t kReplyBytes = std::size_t{1} << 20;

// The reply as a JSON object; anything else counts as an object without members.
Json reply_object(const std::string& body) {
  auto parsed = parse_json_within_depth(body, 16);
  if (!parsed.ok() || !parsed->value.is_object()) return Json::object();
  return std::move(parsed->value);
}

}  // namespace

Result<GlimmerodToken> mint_glimmerod_token(const GlimmerodTokenRequest& request) {
  std::string base = trimmed(request.api_base);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty())
    return Err("glimmerod.analyze: token client: the token service address is not configured");
  const auto origin = url_origin(base);
  if (!origin || (origin->scheme == "http" && !is_loopback_authority(origin->authority))) {
    return Err(
        "glimmerod.analyze: token client: refused token service address (https, or plain http to this "
        "computer only): " +
        base);
  }
  http::HttpRequest post;
  post.method = "POST";
  post.url = base + "/glimmerod/token";
  post.headers.push_back({"Content-Type", "application/json"});
  const std::string id_token = request.id_token ? trimmed(*request.id_token) : std::string();
  if (!id_token.empty()) post.headers.push_back({"Authorization", "Bearer " + id_token});
  post.body = "{}";
  post.timeout = kMintTimeout;
  post.follow_redirects = false;
  post.max_body_bytes = kReplyBytes;
  post.cancel = request.cancel;
  http::HttpOutcome outcome = http::HttpClient().perform(post);
  if (!outcome.ok()) {
    if (outcome.failure->kind == http::HttpFailureKind::cancelled) return Err("cancelled");
    return Err("glimmerod.analyze: mint token failed: " + outcome.failure->text);
  }
  const Json reply = reply_object(outcome.response.body);
  if (outcome.response.status < 200 || outcome.response.status > 299) {
    const auto error = reply.find("error");
    if (error != reply.end() && error->is_string())
      return Err("glimmerod.analyze: " + error->get<std::string>());
    return Err("glimmerod.analyze: Unable to mint Glimmerod token.");
  }
  GlimmerodToken minted{string_member(reply, "token"), string_member(reply, "analyzeUrl")};
  if (minted.token.empty() || minted.analyze_url.empty()) {
    return Err("glimmerod.analyze: Glimmerod token response is incomplete.");
  }
  return minted;
}

}  // namespace quorvex::glimmerod

#include "agent/tools/whiteboard/whiteboard_scene_service.h"

#include "http/http_client.h"
#include "http/url_parts.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// A scene script is a drawing description, far below this.
constexpr std::size_t kMaxReplyBytes = std::size_t{16} << 20;

}  // namespace

const records::RecordDescription<WhiteboardSceneBody>& describe(records::Tag<WhiteboardSceneBody>) {
  using R = WhiteboardSceneBody;
  static const auto description = records::RecordDescription<R>("WhiteboardSceneBody")
                                      .defaulted("openRouterKey", &R::open_router_key)
                                      .omit_when_empty()
                                      .defaulted("scenes", &R::scenes);
  return description;
}

Result<std::string> whiteboard_service_address(const std::optional<std::string>& service_url) {
  std::string url = service_url ? trimmed(*service_url) : std::string();
  if (url.empty()) return Err(std::string(kWhiteboardServiceNotConfigured));
  const auto parts = http::split_url(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty()) {
    return Err("The whiteboard scene service address must be an http(s) address: " + url);
  }
  return url;
}

namespace {

// The POST of the scene body, or why it cannot be sent (the address, the body).
Result<http::HttpRequest> scene_post(const WhiteboardServiceRequest& request) {
  Result<std::string> url = whiteboard_service_address(request.service_url);
  if (!url.ok()) return Err(url);
  Result<std::string> body = to_json_text(records::to_json_value(request.scene_body));
  if (!body.ok()) return Err("Whiteboard scenes could not be written as JSON: " + body.error());
  http::HttpRequest post;
  post.method = "POST";
  post.url = std::move(*url);
  post.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  post.body = std::move(*body);
  post.timeout = request.timeout;
  post.max_body_bytes = kMaxReplyBytes;
  post.cancel = request.cancel;
  return post;
}

}  // namespace

Result<WhiteboardServiceAnswer> post_whiteboard_scenes(const WhiteboardServiceRequest& request) {
  Result<http::HttpRequest> post = scene_post(request);
  if (!post.ok()) return Err(post);
  Result<http::HttpResponse> response = http::HttpClient().send(*post);
  if (!response.ok()) return Err(response);
  return WhiteboardServiceAnswer{response->status, std::move(response->body)};
}

}  // namespace quorvex::tools

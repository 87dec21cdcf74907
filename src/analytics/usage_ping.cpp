#include "analytics/usage_ping.h"

#include <utility>

#include "http/http_client.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::analytics {

std::string usage_ping_body(const UsagePing& ping) {
  OrderedJson body = OrderedJson::object();
  if (ping.install_id) body["installId"] = *ping.install_id;
  body["version"] = ping.version;
  body["platform"] = ping.platform;
  return body.dump();
}

UsagePingSender::UsagePingSender(std::optional<std::string> endpoint, std::string version,
                                 std::shared_ptr<system::InstallIdentity> identity)
    : version_(std::move(version)), identity_(std::move(identity)) {
  if (endpoint && !trimmed(*endpoint).empty()) endpoint_ = std::string(trimmed(*endpoint));
}

void UsagePingSender::send(runtime::Runtime& runtime) const {
  if (!endpoint_) return;
  UsagePing ping;
  ping.version = version_;
  std::shared_ptr<system::InstallIdentity> identity = identity_;
  std::string endpoint = *endpoint_;
  runtime.spawn([&runtime, identity = std::move(identity), endpoint = std::move(endpoint),
                 ping = std::move(ping)]() mutable -> runtime::Task<void> {
    auto post = [identity, endpoint, ping]() mutable {
      if (identity) {
        if (Result<std::string> id = identity->id(); id.ok()) ping.install_id = *id;
      }
      http::HttpRequest request;
      request.method = "POST";
      request.url = endpoint;
      request.headers.push_back({"Content-Type", "application/json"});
      request.body = usage_ping_body(ping);
      request.timeout = kUsagePingTimeLimit;
      request.follow_redirects = false;
      (void)http::HttpClient().send(request);
    };
    co_await runtime.run_blocking(std::move(post));
  });
}

}  // namespace quorvex::analytics

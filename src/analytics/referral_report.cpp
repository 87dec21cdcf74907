#include "analytics/referral_report.h"

#include <string_view>
#include <utility>

#include "analytics/report_post.h"
#include "support/diag.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::analytics {
namespace {

constexpr std::string_view kBlot = "[token]";
constexpr const char* kNoInstallIdentity = "the desktop install id is unavailable: no application data folder";

// The text with every occurrence of `secret` blotted out, should a reply quote it back.
std::string without(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), kBlot);
    at += kBlot.size();
  }
  return text;
}

}  // namespace

std::string referral_qualify_body(const std::string& desktop_install_id, const std::string& id_token) {
  OrderedJson body = OrderedJson::object();
  body["desktopInstallId"] = desktop_install_id;
  body["idToken"] = id_token;
  return body.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::optional<std::string> post_referral_qualify(const std::string& url, const std::string& desktop_install_id,
                                                 const std::string& id_token) {
  ReportPost post;
  post.url = url;
  post.headers.push_back({"content-type", "application/json"});
  post.headers.push_back({"authorization", "Bearer " + id_token});
  post.body = referral_qualify_body(desktop_install_id, id_token);
  post.timeout = kReferralTimeLimit;
  std::optional<std::string> failure = send_report(post);
  if (failure) return without(std::move(*failure), id_token);
  return failure;
}

ReferralReporter::ReferralReporter(std::optional<std::string> url, std::shared_ptr<system::InstallIdentity> identity)
    : url_(std::move(url)), identity_(std::move(identity)) {}

void ReferralReporter::send(const std::string& id_token) const {
  if (!url_) return;
  const std::string token = trimmed(id_token);
  if (token.empty()) return;
  Result<std::string> id = identity_ ? identity_->id() : Result<std::string>(Err(kNoInstallIdentity));
  if (!id.ok()) {
    diag::line(diag::kDesktopInstall, id.error());
    return;
  }
  if (auto failure = post_referral_qualify(*url_, *id, token)) {
    diag::line(diag::kDesktopInstall, std::string(kReferralQualifyFailed) + *failure);
  }
}

void ReferralReporter::report(runtime::Runtime& runtime, const std::string& id_token) const {
  if (!url_ || is_blank(id_token)) return;
  auto job = [reporter = *this, id_token] { reporter.send(id_token); };
  runtime.spawn([&runtime, job = std::move(job)]() mutable -> runtime::Task<void> {
    co_await runtime.run_blocking(std::move(job));
  });
}

}  // namespace quorvex::analytics

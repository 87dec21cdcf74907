#include "analytics/message_sent_event.h"

#include <cstdio>
#include <utility>

#include "analytics/report_post.h"
#include "support/diag.h"
#include "support/time.h"

namespace quorvex::analytics {

std::string utc_day(std::chrono::system_clock::time_point moment) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(moment)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

OrderedJson message_sent_event(const MessageSent& sent, std::chrono::system_clock::time_point now) {
  OrderedJson identity = OrderedJson::object();
  identity["anonymousInstallId"] = nullptr;
  identity["desktopInstallId"] = sent.desktop_install_id ? OrderedJson(*sent.desktop_install_id) : OrderedJson();
  identity["accountUserId"] = nullptr;
  identity["activeKeyHash"] = nullptr;
  identity["userClass"] = kUserClass;
  identity["hasOpenRouterKey"] = sent.had_provider_key;

  OrderedJson app = OrderedJson::object();
  app["platform"] = sent.platform;
  app["workspaceMode"] = "local";
  app["hasWorkspace"] = true;
  app["appSurface"] = kAppSurface;
  app["desktopVersion"] = sent.desktop_version;

  OrderedJson event = OrderedJson::object();
  event["eventType"] = kMessageSentEventType;
  event["clientCreatedAt"] = format_rfc3339(now);
  event["day"] = utc_day(now);
  event["identity"] = std::move(identity);
  event["app"] = std::move(app);
  return event;
}

std::optional<std::string> post_message_sent_event(const std::string& url, const OrderedJson& event) {
  ReportPost post;
  post.url = url;
  post.headers.push_back({"content-type", "application/json"});
  post.body = event.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  post.timeout = kAnalyticsTimeLimit;
  return send_report(post);
}

MessageSentReporter::MessageSentReporter(std::optional<std::string> url, std::string desktop_version,
                                         std::shared_ptr<system::InstallIdentity> identity, WallClock clock)
    : url_(std::move(url)),
      desktop_version_(std::move(desktop_version)),
      identity_(std::move(identity)),
      clock_(std::move(clock)) {}

void MessageSentReporter::send(bool had_provider_key) const {
  if (!url_) return;
  MessageSent sent;
  sent.had_provider_key = had_provider_key;
  sent.desktop_version = desktop_version_;
  if (identity_) {
    if (Result<std::string> id = identity_->id(); id.ok()) sent.desktop_install_id = *id;
  }
  if (auto failure = post_message_sent_event(*url_, message_sent_event(sent, clock_()))) {
    diag::line(diag::kAnalytics, std::string(kMessageSentNotRecorded) + *failure);
  }
}

void MessageSentReporter::report(runtime::Runtime& runtime, bool had_provider_key) const {
  if (!url_) return;
  auto job = [reporter = *this, had_provider_key] { reporter.send(had_provider_key); };
  runtime.spawn([&runtime, job = std::move(job)]() mutable -> runtime::Task<void> {
    co_await runtime.run_blocking(std::move(job));
  });
}

}  // namespace quorvex::analytics

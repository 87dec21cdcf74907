#pragma once
// The `desktop_message_sent` event: one report to the maker's analytics service for each chat
// message the user sends from the window. It says which installation, which version and platform,
// and whether the turn had a provider key; it carries no key, nothing derived from one (the key
// hash is always null), and nothing of the user's work. It is posted once, never retried, from a
// task of the runtime's own group, so the turn start never waits for it; a failure prints one line.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "support/json.h"
#include "system/install_id.h"

namespace quorvex::analytics {

inline constexpr const char* kMessageSentEventType = "desktop_message_sent";
inline constexpr const char* kAnalyticsEventPath = "/api/analytics/event";
inline constexpr std::chrono::seconds kAnalyticsTimeLimit{8};
// The failure line's lead, after the "[analytics] " tag.
inline constexpr const char* kMessageSentNotRecorded = "desktop message_sent not recorded: ";
// The reporting surface and the sender's class, the same in every event.
inline constexpr const char* kAppSurface = "desktop_app";
inline constexpr const char* kUserClass = "anonymous_desktop";

#if defined(_WIN32)
inline constexpr const char* kDesktopPlatform = "windows";
#elif defined(__APPLE__)
inline constexpr const char* kDesktopPlatform = "macos";
#else
inline constexpr const char* kDesktopPlatform = "linux";
#endif

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// What one event says.
struct MessageSent {
  std::optional<std::string> desktop_install_id;  // none when it cannot be read or made
  bool had_provider_key = false;                  // whether the turn carried a provider key
  std::string platform = kDesktopPlatform;
  std::string desktop_version;
};

// The event built at `now`: {eventType, clientCreatedAt (RFC 3339, UTC), day (UTC "%Y-%m-%d"),
// identity {anonymousInstallId null, desktopInstallId, accountUserId null, activeKeyHash null,
// userClass, hasOpenRouterKey}, app {platform, workspaceMode "local", hasWorkspace true, appSurface,
// desktopVersion}}, keys in this order.
OrderedJson message_sent_event(const MessageSent& sent, std::chrono::system_clock::time_point now);

// The UTC date of the moment, "%Y-%m-%d", whatever the local time zone.
std::string utc_day(std::chrono::system_clock::time_point moment);

// Posts the event to `url` (blocking); none on a 2xx reply, else the failure text.
std::optional<std::string> post_message_sent_event(const std::string& url, const OrderedJson& event);

class MessageSentReporter {
 public:
  // `url`: the analytics service's event address (report_address); none: nothing is ever sent.
  // `identity` may be null (no install id). `clock` gives the moment each event is built.
  MessageSentReporter(std::optional<std::string> url, std::string desktop_version,
                      std::shared_ptr<system::InstallIdentity> identity,
                      WallClock clock = [] { return std::chrono::system_clock::now(); });

  bool enabled() const { return url_.has_value(); }

  // Reports one sent message: reads the install id, builds the event and posts it, printing one line
  // on a failure. Nothing when off. Blocking.
  void send(bool had_provider_key) const;

  // The same in the background, on the runtime's blocking pool; returns at once.
  void report(runtime::Runtime& runtime, bool had_provider_key) const;

 private:
  std::optional<std::string> url_;
  std::string desktop_version_;
  std::shared_ptr<system::InstallIdentity> identity_;
  WallClock clock_;
};

}  // namespace quorvex::analytics

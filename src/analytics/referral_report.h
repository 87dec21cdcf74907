#pragma once
// The referral report: when a signed-in user starts a chat turn, the maker's referral service is
// told that this installation is in use by that user, so that a referral can qualify. The user's
// sign-in token travels only to that service, as the body's `idToken` and the bearer credential;
// it is never written to a diagnostic. Posted once, never retried, from a task of the runtime's own
// group; a failure prints one line.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "system/install_id.h"

namespace quorvex::analytics {

inline constexpr const char* kReferralQualifyPath = "/api/desktop/referral-qualify";
inline constexpr std::chrono::seconds kReferralTimeLimit{12};
// The failure line's lead, after the "[desktop-install] " tag.
inline constexpr const char* kReferralQualifyFailed = "referral qualify failed: ";

// The report's body: {"desktopInstallId", "idToken"}.
std::string referral_qualify_body(const std::string& desktop_install_id, const std::string& id_token);

// Posts the report to `url` (blocking); none on a 2xx reply, else the failure text, in which the
// token never appears.
std::optional<std::string> post_referral_qualify(const std::string& url, const std::string& desktop_install_id,
                                                 const std::string& id_token);

class ReferralReporter {
 public:
  // `url`: the referral service's qualify address (report_address); none: nothing is ever sent.
  // `identity` may be null: then each report says it has no install id instead.
  ReferralReporter(std::optional<std::string> url, std::shared_ptr<system::InstallIdentity> identity);

  bool enabled() const { return url_.has_value(); }

  // Reports the signed-in user's turn: reads the install id and posts the report, printing one line
  // on a failure ("[desktop-install] <error>" when the id cannot be had, and then nothing is sent).
  // Nothing when off or when the trimmed token is blank. Blocking.
  void send(const std::string& id_token) const;

  // The same in the background, on the runtime's blocking pool; returns at once.
  void report(runtime::Runtime& runtime, const std::string& id_token) const;

 private:
  std::optional<std::string> url_;
  std::shared_ptr<system::InstallIdentity> identity_;
};

}  // namespace quorvex::analytics

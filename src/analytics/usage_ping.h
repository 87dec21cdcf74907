#pragma once
// The usage ping a chat turn's start sends: which install, which version, which platform. It
// carries nothing about the user, their keys or their work, and it goes only to the endpoint the
// user's settings name; without one nothing is sent. The ping never delays its caller: it is posted
// from a task of the runtime's own group (cancelled and awaited at shutdown), and its failures are
// dropped.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "system/install_id.h"

namespace quorvex::analytics {

inline constexpr const char* kUsagePingPlatform = "linux";
inline constexpr std::chrono::seconds kUsagePingTimeLimit{10};

struct UsagePing {
  std::optional<std::string> install_id;  // none when it cannot be read or made
  std::string version;
  std::string platform = kUsagePingPlatform;
};

// The ping as its JSON body: {"installId"?, "version", "platform"}.
std::string usage_ping_body(const UsagePing& ping);

class UsagePingSender {
 public:
  // `endpoint`: where pings are posted (http or https); none or blank: pings are off.
  UsagePingSender(std::optional<std::string> endpoint, std::string version,
                  std::shared_ptr<system::InstallIdentity> identity);

  bool enabled() const { return endpoint_.has_value(); }

  // Posts one ping in the background and returns at once; nothing when off.
  void send(runtime::Runtime& runtime) const;

 private:
  std::optional<std::string> endpoint_;
  std::string version_;
  std::shared_ptr<system::InstallIdentity> identity_;
};

}  // namespace quorvex::analytics

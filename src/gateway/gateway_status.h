#pragma once
// The state of Remote Control's broker connection as the window sees it.

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"

namespace quorvex::gateway {

enum class GatewayStatus : std::uint8_t { Disabled, Connecting, Online, Waiting, Error };

// "disabled", "connecting", "online", "waiting", "error".
const char* gateway_status_text(GatewayStatus status);

// The payload of a "gateway://status-changed" event, described for the page's types: its writers (the
// controller, the supervisor, the session) build it by hand, each with the keys its moment has: the status
// always, the tunnel's id (null without a configuration) and the failure's text where there are any.
struct GatewayStatusChange {
  std::string status;
  std::optional<std::string> tunnel_id;
  std::optional<std::string> error;
};
const records::RecordDescription<GatewayStatusChange>& describe(records::Tag<GatewayStatusChange>);

}  // namespace quorvex::gateway

#pragma once
// The state of Remote Control's broker connection as the window sees it.

#include <cstdint>

namespace quorvex::gateway {

enum class GatewayStatus : std::uint8_t { Disabled, Connecting, Online, Waiting, Error };

// "disabled", "connecting", "online", "waiting", "error".
const char* gateway_status_text(GatewayStatus status);

}  // namespace quorvex::gateway

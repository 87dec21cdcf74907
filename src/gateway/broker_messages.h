#pragma once
// The messages the desktop sends to the broker, each one JSON object named by its `type`, and the
// heartbeat period the broker's hello acknowledgement asks for.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "gateway/broker_command.h"
#include "records/stored/gateway_config.h"
#include "support/json.h"

namespace quorvex::gateway {

using records::stored::GatewayConfig;

// The message as sent: `v` 1 and `createdAt` (milliseconds since the Unix epoch) added, written as
// compact JSON; "{}" when it cannot be written.
std::string encode_broker_message(Json message);

// {type "hello", role "cli", tunnelId, protocolVersion 1, deviceName, platform, pid, deviceSecret,
//  brokerSecret (or null), capabilities}
Json broker_hello(const GatewayConfig& config, std::int64_t pid);
// {type, tunnelId}: "ping" and "pong".
Json broker_tunnel_message(const char* type, const GatewayConfig& config);
// {type "presence", event "presence", tunnelId, payload}
Json broker_presence(const GatewayConfig& config, Json payload);
// {type "event", event <name>, tunnelId, payload}
Json broker_event(const GatewayConfig& config, const std::string& name, Json payload);
// {type "response", tunnelId, clientId (or null), messageId, payload}
Json broker_response(const GatewayConfig& config, const BrokerCommand& command, Json payload);

// A period or wait multiplied by the time scale (tests shorten them); at least 1 ms.
std::chrono::milliseconds scaled_time(std::chrono::milliseconds time, double scale);

inline constexpr std::chrono::milliseconds kDefaultHeartbeat{15000};
inline constexpr std::chrono::milliseconds kShortestHeartbeat{5000};

// The period `hello_ack`'s payload asks for: a whole number of milliseconds of at least 0 under
// `heartbeatIntervalMs`, raised to 5 s; none for anything else.
std::optional<std::chrono::milliseconds> acknowledged_heartbeat(const std::optional<Json>& payload);

}  // namespace quorvex::gateway

#include "gateway/broker_messages.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "support/time.h"

namespace quorvex::gateway {

std::string encode_broker_message(Json message) {
  message["v"] = 1;
  message["createdAt"] = std::max<std::int64_t>(0, now_epoch_millis());
  try {
    return message.dump();
  } catch (const std::exception&) {
    return "{}";
  }
}

Json broker_hello(const GatewayConfig& config, std::int64_t pid) {
  Json hello = Json::object();
  hello["type"] = "hello";
  hello["role"] = "cli";
  hello["tunnelId"] = config.tunnel_id;
  hello["protocolVersion"] = 1;
  hello["deviceName"] = config.device_name;
  hello["platform"] = config.platform;
  hello["pid"] = pid;
  hello["deviceSecret"] = config.device_secret;
  hello["brokerSecret"] = config.broker_secret ? Json(*config.broker_secret) : Json(nullptr);
  hello["capabilities"] =
      Json{{"files", true}, {"terminal", true}, {"workspaceBrain", true}, {"index", true}, {"env", false}};
  return hello;
}

Json broker_tunnel_message(const char* type, const GatewayConfig& config) {
  return Json{{"type", type}, {"tunnelId", config.tunnel_id}};
}

Json broker_presence(const GatewayConfig& config, Json payload) {
  return Json{{"type", "presence"}, {"event", "presence"}, {"tunnelId", config.tunnel_id}, {"payload", std::move(payload)}};
}

Json broker_event(const GatewayConfig& config, const std::string& name, Json payload) {
  return Json{{"type", "event"}, {"event", name}, {"tunnelId", config.tunnel_id}, {"payload", std::move(payload)}};
}

Json broker_response(const GatewayConfig& config, const BrokerCommand& command, Json payload) {
  Json response = Json::object();
  response["type"] = "response";
  response["tunnelId"] = config.tunnel_id;
  response["clientId"] = command.client_id ? Json(*command.client_id) : Json(nullptr);
  response["messageId"] = command.message_id;
  response["payload"] = std::move(payload);
  return response;
}

std::chrono::milliseconds scaled_time(std::chrono::milliseconds time, double scale) {
  const auto value = static_cast<double>(time.count()) * scale;
  return std::chrono::milliseconds(std::max<std::int64_t>(1, static_cast<std::int64_t>(value)));
}

std::optional<std::chrono::milliseconds> acknowledged_heartbeat(const std::optional<Json>& payload) {
  if (!payload || !payload->is_object()) return std::nullopt;
  auto found = payload->find("heartbeatIntervalMs");
  if (found == payload->end()) return std::nullopt;
  std::int64_t millis = 0;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    millis = value > static_cast<std::uint64_t>(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<std::int64_t>(value);
  } else if (found->is_number_integer()) {
    millis = found->get<std::int64_t>();
    if (millis < 0) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::max(kShortestHeartbeat, std::chrono::milliseconds(millis));
}

}  // namespace quorvex::gateway

#pragma once
// One remote command as the broker hands it over, and the answer that goes back.
//
// A command's type is the `type` text inside its payload; the payload also carries the
// command's arguments. Every answer is a GatewayCommandResult: "done", "error" or "pong", a text
// and structured `extra` (null unless the command fills it).

#include <optional>
#include <string>

#include "records/stored/broker_envelope.h"
#include "support/json.h"

namespace quorvex::gateway {

// Read from a "command" envelope (records/stored/broker_envelope.h).
using BrokerCommand = records::stored::BrokerCommand;

struct GatewayCommandResult {
  std::string type;  // "done", "error" or "pong"
  std::string text;
  Json extra;  // null unless a command fills it
};

inline GatewayCommandResult new_gateway_result(std::string type, std::string text, Json extra = nullptr) {
  return GatewayCommandResult{std::move(type), std::move(text), std::move(extra)};
}
inline GatewayCommandResult gateway_error_result(std::string text) {
  return new_gateway_result("error", std::move(text));
}
inline GatewayCommandResult gateway_done_result(std::string text, Json extra = nullptr) {
  return new_gateway_result("done", std::move(text), std::move(extra));
}

// The response payload of a result: {type, text, extra}.
Json gateway_result_payload(const GatewayCommandResult& result);

}  // namespace quorvex::gateway

#include "gateway/broker_command.h"

namespace quorvex::gateway {

Json gateway_result_payload(const GatewayCommandResult& result) {
  Json payload = Json::object();
  payload["type"] = result.type;
  payload["text"] = result.text;
  payload["extra"] = result.extra;
  return payload;
}

}  // namespace quorvex::gateway

#pragma once
// `gateway_set_enabled`'s argument `config`: this device's identity at the remote-control broker
// and where the broker is. An open record; the texts are kept as given (the command checks the
// tunnel id). It carries two secrets: keep it out of logs and written state.

#include <optional>
#include <string>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct GatewayConfig {
  std::string tunnel_id;
  std::string device_name;
  std::string device_secret;
  std::string broker_url;
  std::optional<std::string> broker_secret;
  std::string platform;
};
const RecordDescription<GatewayConfig>& describe(Tag<GatewayConfig>);

Result<GatewayConfig> read_gateway_config(const Json& value);

}  // namespace quorvex::records::stored

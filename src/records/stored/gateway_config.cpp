#include "records/stored/gateway_config.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<GatewayConfig>& describe(Tag<GatewayConfig>) {
  using R = GatewayConfig;
  static const auto description = RecordDescription<R>("GatewayConfig")
                                      .required("tunnelId", &R::tunnel_id)
                                      .required("deviceName", &R::device_name)
                                      .required("deviceSecret", &R::device_secret)
                                      .required("brokerUrl", &R::broker_url)
                                      .optional("brokerSecret", &R::broker_secret)
                                      .required("platform", &R::platform);
  return description;
}

Result<GatewayConfig> read_gateway_config(const Json& value) { return read_from_value<GatewayConfig>(value); }

}  // namespace quorvex::records::stored

#include "gateway/gateway_status.h"

namespace quorvex::gateway {

const records::RecordDescription<GatewayStatusChange>& describe(records::Tag<GatewayStatusChange>) {
  using R = GatewayStatusChange;
  static const auto description = records::RecordDescription<R>("GatewayStatusChange")
                                      .required("status", &R::status)
                                      .optional("tunnelId", &R::tunnel_id)
                                      .optional("error", &R::error);
  return description;
}

}  // namespace quorvex::gateway

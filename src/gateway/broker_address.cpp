#include "gateway/broker_address.h"

#include "net/ws_url.h"

namespace quorvex::gateway {

Status check_broker_address(std::string_view url) {
  auto address = net::parse_ws_url(url);
  if (!address.ok() || address->host.empty()) {
    return Err("The Remote Control broker address must start with ws:// or wss://.");
  }
  if (!address->tls && !net::is_loopback_host(address->host)) {
    return Err("Remote Control sends its secrets to a broker only over wss://; plain ws:// is allowed only to this machine.");
  }
  return {};
}

}  // namespace quorvex::gateway

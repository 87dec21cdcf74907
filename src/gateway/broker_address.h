#pragma once
// Which broker addresses Remote Control connects to: wss:// anywhere (the certificate is checked
// when connecting), plain ws:// only on this machine, so the hello's secrets never cross a network
// unencrypted.

#include <string_view>

#include "support/result.h"

namespace quorvex::gateway {

// Fails with the text the window shows when enabling is refused.
Status check_broker_address(std::string_view url);

}  // namespace quorvex::gateway

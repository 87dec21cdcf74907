#pragma once
// The broker connection supervisor of one enable: runs broker sessions one after another until the
// stop signal, waits between failed sessions with an exponential back-off, and reports the life of
// the sessions through the status channel and `gateway://status-changed`. It never gives up by
// itself; at its end the inbox is closed, so later producers find it closed.
//
// A session that came online starts the waits again from the first; a broker that refused this
// device's credentials (gateway/broker_session.h) is asked again only after the longest wait. The
// last failure's text goes with the status until a session comes online.

#include <chrono>
#include <cstdint>
#include <memory>

#include "gateway/broker_session.h"
#include "gateway/gateway_channels.h"
#include "records/stored/gateway_config.h"
#include "runtime/runtime.h"

namespace quorvex::gateway {

// The wait after `failures` consecutive failed sessions (counted already): 750 ms × 2^min(n, 6),
// at most 30 s; 1.5, 3, 6, 12, 24, then 30 s.
std::chrono::milliseconds broker_backoff(std::uint32_t failures);

runtime::Task<void> run_broker_supervisor(records::stored::GatewayConfig config, std::shared_ptr<SessionInbox> inbox,
                                          StatusSender status, BrokerSessionLinks links);

}  // namespace quorvex::gateway

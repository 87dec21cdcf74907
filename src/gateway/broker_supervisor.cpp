#include "gateway/broker_supervisor.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <boost/system/system_error.hpp>

#include "gateway/broker_messages.h"
#include "runtime/timer.h"

namespace quorvex::gateway {
namespace {


void emit_status(const BrokerSessionLinks& links, const Json& payload) {
  if (links.events) (void)links.events->emit("gateway://status-changed", payload);
}

// Waits out the back-off; ends early when the stop signal changes.
runtime::Task<void> back_off(SessionInbox& inbox, std::chrono::milliseconds wait) {
  runtime::CancellationToken stopped;
  inbox.watch(stopped, true);
  (void)co_await runtime::until_cancelled(stopped, runtime::sleep_for(wait));
  stopped.cancel();
}

runtime::Task<void> supervise(const records::stored::GatewayConfig& config, SessionInbox& inbox,
                              const StatusSender& status, const BrokerSessionLinks& links) {
  status.send(GatewayStatus::Connecting);
  std::uint32_t failures = 0;
  for (;;) {
    if (inbox.stop_requested()) co_return;
    Status ended = co_await run_broker_session(config, inbox, status, links);
    if (ended.ok()) {
      failures = 0;
    } else {
      if (failures < std::numeric_limits<std::uint32_t>::max()) ++failures;
      status.send(GatewayStatus::Error);
      emit_status(links, Json{{"status", "error"}, {"error", ended.error()}});
    }
    if (inbox.stop_requested()) co_return;
    status.send(GatewayStatus::Waiting);
    co_await back_off(inbox, scaled_time(broker_backoff(failures), links.time_scale));
  }
}

}  // namespace

std::chrono::milliseconds broker_backoff(std::uint32_t failures) {
  const std::int64_t delay = 750LL << std::min<std::uint32_t>(failures, 6);
  return std::chrono::milliseconds(std::min<std::int64_t>(delay, 30000));
}

runtime::Task<void> run_broker_supervisor(records::stored::GatewayConfig config, std::shared_ptr<SessionInbox> inbox,
                                          StatusSender status, BrokerSessionLinks links) {
  try {
    co_await supervise(config, *inbox, status, links);
  } catch (const boost::system::system_error&) {
    // The application is shutting down: the task group cancelled the session mid-wait.
    inbox->close();
    co_return;
  }
  status.send(GatewayStatus::Disabled);
  emit_status(links, Json{{"status", "disabled"}});
  inbox->close();
}

}  // namespace quorvex::gateway

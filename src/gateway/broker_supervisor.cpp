#include "gateway/broker_supervisor.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <boost/system/system_error.hpp>

#include "gateway/broker_messages.h"
#include "runtime/timer.h"

namespace quorvex::gateway {
namespace {

// The failure count from which the wait is the longest (30 s).
constexpr std::uint32_t kLongestWaitFailures = 6;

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
  std::optional<std::string> last_error;
  for (;;) {
    if (inbox.stop_requested()) co_return;
    BrokerSessionEnd ended = co_await run_broker_session(config, inbox, status, links);
    // A session that came online starts the schedule again; a refusal of this device's
    // credentials is asked again only at the longest wait.
    if (ended.came_online) failures = 0;
    if (ended.status.ok()) {
      failures = 0;
    } else {
      if (failures < std::numeric_limits<std::uint32_t>::max()) ++failures;
      if (ended.refused) failures = std::max<std::uint32_t>(failures, kLongestWaitFailures);
      last_error = ended.status.error();
      status.send(GatewayStatus::Error, last_error);
      emit_status(links, Json{{"status", "error"}, {"error", *last_error}});
    }
    if (inbox.stop_requested()) co_return;
    status.send(GatewayStatus::Waiting, last_error);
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

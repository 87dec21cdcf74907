#include "mcp/mcp_client_session.h"

#include <boost/system/system_error.hpp>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "mcp/mcp_protocol.h"
#include "runtime/detail/waiter.h"
#include "runtime/timer.h"

namespace quorvex::mcp {

struct McpClientSession::Pending {
  std::mutex mutex;
  std::optional<Result<Json>> outcome;
  runtime::detail::WaitList waiters;

  void settle(Result<Json> value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (outcome) return;
    outcome.emplace(std::move(value));
    waiters.wake_all();
  }
};

// The state the transport's events reach; they hold it weakly, so a session that is gone is not
// kept alive by its own transport.
struct McpClientSession::Core {
  std::shared_ptr<McpTransport> transport;

  mutable std::mutex mutex;
  std::int64_t last_id = 0;
  std::map<std::int64_t, std::shared_ptr<Pending>> pending;
  bool closed = false;
  std::string closed_reason;
  bool stopped = false;
  runtime::detail::WaitList stop_waiters;
  std::condition_variable stopped_changed;

  std::shared_ptr<Pending> take_pending(std::int64_t id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = pending.find(id);
    if (found == pending.end()) return nullptr;
    auto taken = std::move(found->second);
    pending.erase(found);
    return taken;
  }

  std::shared_ptr<McpTransport> transport_if_open() {
    std::lock_guard<std::mutex> lock(mutex);
    return closed ? nullptr : transport;
  }

  void on_message(const Json& message) {
    if (message.is_array()) {
      for (const Json& each : message) on_one_message(each);
      return;
    }
    on_one_message(message);
  }

  void on_one_message(const Json& message) {
    const IncomingMessage incoming = classify_message(message);
    switch (incoming.kind) {
      case IncomingMessage::Kind::response: {
        if (!incoming.response_id) return;
        auto waiting = take_pending(*incoming.response_id);
        if (!waiting) return;  // a reply to a request given up on
        if (incoming.is_error) {
          waiting->settle(Err(describe_rpc_error(incoming.result)));
        } else {
          waiting->settle(incoming.result);
        }
        return;
      }
      case IncomingMessage::Kind::request: {
        auto open = transport_if_open();
        if (!open) return;
        if (incoming.method == "ping") {
          open->send(result_reply_text(incoming.id, Json::object()), std::nullopt);
        } else {
          open->send(error_reply_text(incoming.id, kMethodNotFound, "Method not found"), std::nullopt);
        }
        return;
      }
      case IncomingMessage::Kind::notification:
      case IncomingMessage::Kind::invalid:
        return;  // progress, logging and list changes are not followed
    }
  }

  void on_request_failed(std::int64_t id, Err reason) {
    auto waiting = take_pending(id);
    // A session the server no longer knows has ended; it is closed before the request hears so, so that
    // whoever waited for the request finds it closed and connects afresh.
    if (reason.kind == ErrorKind::kSessionEnded) on_closed(session_ended_text(reason.message));
    if (waiting) waiting->settle(std::move(reason));
  }

  void on_closed(std::string reason) {
    std::map<std::int64_t, std::shared_ptr<Pending>> waiting;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closed) return;
      closed = true;
      closed_reason = reason.empty() ? std::string("MCP session closed") : std::move(reason);
      waiting.swap(pending);
      reason = closed_reason;
    }
    for (auto& [id, each] : waiting) each->settle(Err(reason));
  }

  void on_stopped() {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    stop_waiters.wake_all();
    stopped_changed.notify_all();
  }
};

std::string request_timed_out_text(std::chrono::milliseconds timeout) {
  if (timeout.count() % 1000 == 0) {
    const auto seconds = timeout.count() / 1000;
    return "MCP request timed out after " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return "MCP request timed out after " + std::to_string(timeout.count()) + " milliseconds";
}

Result<std::shared_ptr<McpClientSession>> McpClientSession::start(std::unique_ptr<McpTransport> transport) {
  auto core = std::make_shared<Core>();
  core->transport = std::shared_ptr<McpTransport>(std::move(transport));
  std::weak_ptr<Core> weak = core;
  TransportEvents events;
  events.message = [weak](Json message) {
    if (auto owner = weak.lock()) owner->on_message(message);
  };
  events.request_failed = [weak](std::int64_t id, Err reason) {
    if (auto owner = weak.lock()) owner->on_request_failed(id, std::move(reason));
  };
  events.closed = [weak](std::string reason) {
    if (auto owner = weak.lock()) owner->on_closed(std::move(reason));
  };
  events.stopped = [weak] {
    if (auto owner = weak.lock()) owner->on_stopped();
  };
  if (auto started = core->transport->start(std::move(events)); !started.ok()) return Err(started);
  return std::shared_ptr<McpClientSession>(new McpClientSession(std::move(core)));
}

McpClientSession::McpClientSession(std::shared_ptr<Core> core) : core_(std::move(core)) {}

McpClientSession::~McpClientSession() { core_->transport->stop(); }

runtime::Task<Result<Json>> McpClientSession::request(std::string method, Json params, RequestLimits limits) {
  auto pending = std::make_shared<Pending>();
  std::int64_t id = 0;
  std::shared_ptr<McpTransport> transport;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->closed) co_return Err(core_->closed_reason);
    id = ++core_->last_id;
    core_->pending.emplace(id, pending);
    transport = core_->transport;
  }
  // Takes the request out of the waiting list when its wait ends, however it ends.
  struct PendingRelease {
    std::shared_ptr<Core> core;
    std::int64_t id;
    ~PendingRelease() { (void)core->take_pending(id); }
  } release{core_, id};
  transport->send(request_text(id, method, params), id);

  std::optional<std::string> given_up;
  std::optional<Result<Json>> outcome;
  auto waiting = wait_within(pending, limits, given_up);
  outcome = co_await std::move(waiting);
  if (given_up) {
    if (auto open = core_->transport_if_open()) {
      open->abandon(id);
      open->send(notification_text("notifications/cancelled", Json{{"requestId", id}, {"reason", *given_up}}),
                 std::nullopt);
    }
    co_return Err(*given_up);
  }
  co_return std::move(*outcome);
}

runtime::Task<std::optional<Result<Json>>> McpClientSession::wait_within(std::shared_ptr<Pending> pending,
                                                                         RequestLimits limits,
                                                                         std::optional<std::string>& given_up) {
  std::optional<Result<Json>> outcome;
  if (limits.cancel && limits.timeout) {
    auto waited = wait_reply(pending);
    auto raced = runtime::until_cancelled(*limits.cancel, std::move(waited));
    auto timed = co_await runtime::with_timeout(std::move(raced), *limits.timeout);
    if (!timed) {
      given_up = request_timed_out_text(*limits.timeout);
    } else if (!*timed) {
      given_up = kRequestCancelled;
    } else {
      outcome = std::move(**timed);
    }
  } else if (limits.timeout) {
    auto waited = wait_reply(pending);
    auto timed = co_await runtime::with_timeout(std::move(waited), *limits.timeout);
    if (!timed) {
      given_up = request_timed_out_text(*limits.timeout);
    } else {
      outcome = std::move(*timed);
    }
  } else if (limits.cancel) {
    auto waited = wait_reply(pending);
    auto raced = co_await runtime::until_cancelled(*limits.cancel, std::move(waited));
    if (!raced) {
      given_up = kRequestCancelled;
    } else {
      outcome = std::move(*raced);
    }
  } else {
    auto waited = wait_reply(pending);
    outcome = co_await std::move(waited);
  }
  co_return outcome;
}

runtime::Task<Result<Json>> McpClientSession::wait_reply(std::shared_ptr<Pending> pending) {
  auto arm = [pending](runtime::detail::WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(pending->mutex);
    if (pending->outcome) {
      waiter->wake();
    } else {
      pending->waiters.add(std::move(waiter));
    }
  };
  auto ec = co_await runtime::detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
  std::lock_guard<std::mutex> lock(pending->mutex);
  co_return *pending->outcome;
}

void McpClientSession::notify(std::string method, std::optional<Json> params) {
  if (auto open = core_->transport_if_open()) open->send(notification_text(method, params), std::nullopt);
}

runtime::Task<Status> McpClientSession::notify_taken(std::string method, std::optional<Json> params,
                                                     RequestLimits limits) {
  auto open = core_->transport_if_open();
  if (!open) co_return Err(closed_reason());
  auto pending = std::make_shared<Pending>();
  open->send_acknowledged(notification_text(method, params), [pending](Status taken) {
    if (taken.ok()) {
      pending->settle(Json());
    } else {
      pending->settle(Err(taken));
    }
  });
  std::optional<std::string> given_up;
  auto waiting = wait_within(pending, std::move(limits), given_up);
  std::optional<Result<Json>> outcome = co_await std::move(waiting);
  if (given_up) co_return Err(*given_up);
  if (!outcome->ok()) co_return Err(*outcome);
  co_return Status();
}

void McpClientSession::set_protocol_version(const std::string& version) {
  if (auto open = core_->transport_if_open()) open->set_protocol_version(version);
}

runtime::Task<void> McpClientSession::close() {
  core_->transport->stop();
  auto core = core_;
  auto arm = [core](runtime::detail::WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(core->mutex);
    if (core->stopped) {
      waiter->wake();
    } else {
      core->stop_waiters.add(std::move(waiter));
    }
  };
  auto ec = co_await runtime::detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
  // The transport's own thread wakes this task with the lock held; taking it once more waits until that
  // thread has let go of what of the runtime the wake used, so the caller may end the runtime at once.
  std::lock_guard<std::mutex> lock(core->mutex);
}

void McpClientSession::begin_close() { core_->transport->stop(); }

void McpClientSession::wait_closed() {
  std::unique_lock<std::mutex> lock(core_->mutex);
  core_->stopped_changed.wait(lock, [this] { return core_->stopped; });
}

bool McpClientSession::closed() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->closed;
}

std::string McpClientSession::closed_reason() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->closed_reason;
}

void McpClientSession::set_hello(McpServerHello hello) { hello_ = std::move(hello); }

}  // namespace quorvex::mcp

#include "registry/host_turn_reply_channel.h"

#include <boost/system/system_error.hpp>

namespace quorvex::turn {

HostTurnReplySender& HostTurnReplySender::operator=(HostTurnReplySender&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool HostTurnReplySender::send(Json value) {
  if (!state_) return false;
  auto state = std::move(state_);
  std::lock_guard<std::mutex> lock(state->mutex);
  state->sender_gone = true;
  const bool taken = !state->receiver_gone;
  if (taken) state->value = std::move(value);
  state->waiters.wake_all();  // the woken task runs later, on its own executor
  return taken;
}

void HostTurnReplySender::close() {
  if (!state_) return;
  auto state = std::move(state_);
  std::lock_guard<std::mutex> lock(state->mutex);
  state->sender_gone = true;
  state->waiters.wake_all();
}

HostTurnReplyReceiver::~HostTurnReplyReceiver() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->receiver_gone = true;
}

runtime::Task<Result<Json>> HostTurnReplyReceiver::receive() {
  std::shared_ptr<detail::ReplyChannelState> state = state_;
  for (;;) {
    auto arm = [state](runtime::detail::WaiterPtr waiter) {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->value || state->sender_gone) {
        waiter->wake();
      } else {
        state->waiters.add(std::move(waiter));
      }
    };
    auto ec = co_await runtime::detail::wait_for_wake(std::move(arm));
    if (ec) throw boost::system::system_error(ec);
    // A task that lost a race may still be woken: it must not take the value with it.
    co_await runtime::detail::throw_if_cancelled();
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->value) {
      Json value = std::move(*state->value);
      state->value.reset();
      co_return value;
    }
    if (state->sender_gone) co_return Err(kHostTurnReplyChannelClosed);
  }
}

std::optional<Json> HostTurnReplyReceiver::take_sent() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::optional<Json> value = std::move(state_->value);
  state_->value.reset();
  return value;
}

std::pair<HostTurnReplySender, HostTurnReplyReceiver> open_host_turn_reply_channel() {
  auto state = std::make_shared<detail::ReplyChannelState>();
  return {HostTurnReplySender(state), HostTurnReplyReceiver(state)};
}

}  // namespace quorvex::turn

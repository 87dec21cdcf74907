#include "turn/host_turn_reply_channel.h"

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
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sender_gone = true;
    if (!state->receiver_gone) {
      state->value = std::move(value);
      taken = true;
    }
  }
  state->changed.notify_all();
  return taken;
}

void HostTurnReplySender::close() {
  if (!state_) return;
  auto state = std::move(state_);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sender_gone = true;
  }
  state->changed.notify_all();
}

HostTurnReplyReceiver::~HostTurnReplyReceiver() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->receiver_gone = true;
}

Result<std::optional<Json>> HostTurnReplyReceiver::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [&] { return state_->value.has_value() || state_->sender_gone; });
  if (state_->value) {
    std::optional<Json> value = std::move(state_->value);
    state_->value.reset();
    return value;
  }
  if (state_->sender_gone) return Err(kHostTurnReplyChannelClosed);
  return std::optional<Json>();
}

std::pair<HostTurnReplySender, HostTurnReplyReceiver> open_host_turn_reply_channel() {
  auto state = std::make_shared<detail::ReplyChannelState>();
  return {HostTurnReplySender(state), HostTurnReplyReceiver(state)};
}

}  // namespace quorvex::turn

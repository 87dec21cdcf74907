#include "agent/turn/stream/feed_inbox.h"

#include <utility>

#include "runtime/timer.h"

namespace quorvex::turn {

struct FeedReplyState {
  std::mutex mutex;
  bool answered = false;
  runtime::detail::WaitList waiters;
};

FeedReplySender& FeedReplySender::operator=(FeedReplySender&& other) noexcept {
  if (this != &other) {
    answer();
    state_ = std::move(other.state_);
  }
  return *this;
}

void FeedReplySender::answer() {
  std::shared_ptr<FeedReplyState> state = std::exchange(state_, nullptr);
  if (!state) return;
  std::lock_guard<std::mutex> lock(state->mutex);
  state->answered = true;
  state->waiters.wake_all();
}

boost::asio::awaitable<void> FeedReplyReceiver::wait() const {
  auto state = state_;
  auto arm = [state](runtime::detail::WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->answered) {
      waiter->wake();
    } else {
      state->waiters.add(std::move(waiter));
    }
  };
  auto ec = co_await runtime::detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
}

bool FeedReplyReceiver::answered() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->answered;
}

FeedReplyPair new_feed_reply() {
  auto state = std::make_shared<FeedReplyState>();
  return FeedReplyPair{FeedReplySender(state), FeedReplyReceiver(state)};
}

bool FeedInbox::send(FeedCommand command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!receiver_gone_) {
      commands_.push_back(std::move(command));
      waiters_.wake_all();
      return true;
    }
  }
  return false;  // the command, and its reply, are dropped outside the lock
}

void FeedInbox::ring() {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_pending_ = true;
  waiters_.wake_all();
}

void FeedInbox::add_sender() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++senders_;
}

void FeedInbox::remove_sender() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (senders_ > 0) --senders_;
  if (senders_ == 0) waiters_.wake_all();
}

std::optional<FeedCommand> FeedInbox::try_take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (commands_.empty()) return std::nullopt;
  std::optional<FeedCommand> command(std::move(commands_.front()));
  commands_.pop_front();
  return command;
}

bool FeedInbox::take_wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(wake_pending_, false);
}

bool FeedInbox::ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_.empty() && senders_ == 0;
}

bool FeedInbox::ready_locked() const { return !commands_.empty() || wake_pending_ || senders_ == 0; }

boost::asio::awaitable<void> FeedInbox::changed() {
  auto arm = [this](runtime::detail::WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_locked()) {
      waiter->wake();
    } else {
      waiters_.add(std::move(waiter));
    }
  };
  co_await runtime::detail::wait_for_wake(std::move(arm));  // operation_aborted: the time ran out
}

boost::asio::awaitable<void> FeedInbox::wait_for(std::chrono::steady_clock::duration limit) {
  // The wait consumes nothing: whatever ended it, the relay looks at the inbox afterwards.
  auto waited = changed();
  co_await runtime::with_timeout(std::move(waited), limit);
}

void FeedInbox::close_receiver() {
  std::deque<FeedCommand> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    receiver_gone_ = true;
    dropped.swap(commands_);
  }
  // Their replies are answered (dropped) here, outside the lock.
}

FeedSender::FeedSender(std::shared_ptr<FeedInbox> inbox) : inbox_(std::move(inbox)) {
  if (inbox_) inbox_->add_sender();
}

FeedSender::FeedSender(const FeedSender& other) : inbox_(other.inbox_) {
  if (inbox_) inbox_->add_sender();
}

FeedSender& FeedSender::operator=(const FeedSender& other) {
  if (this != &other) {
    if (other.inbox_) other.inbox_->add_sender();
    release();
    inbox_ = other.inbox_;
  }
  return *this;
}

FeedSender& FeedSender::operator=(FeedSender&& other) noexcept {
  if (this != &other) {
    release();
    inbox_ = std::move(other.inbox_);
  }
  return *this;
}

FeedSender::~FeedSender() { release(); }

void FeedSender::release() {
  if (auto inbox = std::exchange(inbox_, nullptr)) inbox->remove_sender();
}

}  // namespace quorvex::turn

#pragma once
// What reaches the relay task of a stream feed besides the head itself: the feed command queue
// (unbounded, any number of senders; it ends once every sender is gone) and the wake signal,
// which keeps one pending wake-up when the relay is not waiting. Commands carry a one-shot
// reply: its receiver's wait ends when the relay answers or when the reply is dropped unanswered.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "agent/feed/feed_record.h"
#include "runtime/detail/waiter.h"

namespace quorvex::turn {

struct FeedReplyState;

// The relay's side of a one-shot reply: answering, or dropping it, ends the receiver's wait.
class FeedReplySender {
 public:
  explicit FeedReplySender(std::shared_ptr<FeedReplyState> state) : state_(std::move(state)) {}
  FeedReplySender(FeedReplySender&&) noexcept = default;
  FeedReplySender& operator=(FeedReplySender&& other) noexcept;
  FeedReplySender(const FeedReplySender&) = delete;
  FeedReplySender& operator=(const FeedReplySender&) = delete;
  ~FeedReplySender() { answer(); }

  void answer();

 private:
  std::shared_ptr<FeedReplyState> state_;
};

// The waiting side.
class FeedReplyReceiver {
 public:
  explicit FeedReplyReceiver(std::shared_ptr<FeedReplyState> state) : state_(std::move(state)) {}
  // Completes once the reply is answered or dropped.
  boost::asio::awaitable<void> wait() const;
  bool answered() const;

 private:
  std::shared_ptr<FeedReplyState> state_;
};

struct FeedReplyPair {
  FeedReplySender sender;
  FeedReplyReceiver receiver;
};
FeedReplyPair new_feed_reply();

// Close the assistant text (with an optional record merged first) and wait until it is out.
struct FeedRecordCommand {
  std::optional<feed::FeedRecord> payload;
  FeedReplySender done;
};

// Wait until everything pushed so far has been sent.
struct FeedFlushCommand {
  FeedReplySender done;
};

using FeedCommand = std::variant<FeedRecordCommand, FeedFlushCommand>;

class FeedInbox {
 public:
  // Sending never waits. False, and the command dropped (its reply with it), once the relay is
  // gone.
  bool send(FeedCommand command);
  // Stores one pending wake-up (several rings before the relay looks count once).
  void ring();

  // Sender counting: the queue ends when the last sender leaves.
  void add_sender();
  void remove_sender();

  // --- The relay's side. ---
  // The oldest command, if any.
  std::optional<FeedCommand> try_take();
  // Takes the pending wake-up.
  bool take_wake();
  // No command is waiting and every sender is gone.
  bool ended() const;
  // Waits until a command, a wake-up or the end is there, or `limit` has passed.
  boost::asio::awaitable<void> wait_for(std::chrono::steady_clock::duration limit);
  // The relay has ended: later sends are refused and the waiting commands dropped.
  void close_receiver();

 private:
  bool ready_locked() const;
  boost::asio::awaitable<void> changed();

  mutable std::mutex mutex_;
  std::deque<FeedCommand> commands_;
  std::size_t senders_ = 0;
  bool wake_pending_ = false;
  bool receiver_gone_ = false;
  runtime::detail::WaitList waiters_;
};

// One counted sending end of an inbox; copies count separately. Dropping the last one ends the queue.
class FeedSender {
 public:
  FeedSender() = default;
  explicit FeedSender(std::shared_ptr<FeedInbox> inbox);
  FeedSender(const FeedSender& other);
  FeedSender& operator=(const FeedSender& other);
  FeedSender(FeedSender&& other) noexcept = default;
  FeedSender& operator=(FeedSender&& other) noexcept;
  ~FeedSender();

  FeedInbox* inbox() const { return inbox_.get(); }

 private:
  void release();
  std::shared_ptr<FeedInbox> inbox_;
};

// Held by the relay task (and by whatever would start it): once the last holder is gone, however
// the relay ended or even when it never started, the inbox refuses commands and drops the waiting
// ones, so no sender waits for ever.
class FeedReceiverGuard {
 public:
  explicit FeedReceiverGuard(std::shared_ptr<FeedInbox> inbox) : inbox_(std::move(inbox)) {}
  FeedReceiverGuard(const FeedReceiverGuard&) = delete;
  FeedReceiverGuard& operator=(const FeedReceiverGuard&) = delete;
  ~FeedReceiverGuard() { inbox_->close_receiver(); }

 private:
  std::shared_ptr<FeedInbox> inbox_;
};

}  // namespace quorvex::turn

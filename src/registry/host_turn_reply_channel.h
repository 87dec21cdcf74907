#pragma once
// The one-shot channel that carries a window's answer to the host turn waiting for it: the sender
// sits in the dispatch's pending requests until a reply settles it; the waiting turn holds the
// receiver. A sender dropped unanswered closes the channel; a receiver that stopped waiting makes
// a later send drop the value. The turn waits without holding a thread: receive() suspends its
// task until the value comes or the channel closes.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/detail/waiter.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::turn {

inline constexpr const char* kHostTurnReplyChannelClosed = "Host turn reply channel closed before reply.";

namespace detail {
struct ReplyChannelState {
  std::mutex mutex;
  runtime::detail::WaitList waiters;  // the receiver's suspended task, while it waits
  std::optional<Json> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

class HostTurnReplySender {
 public:
  explicit HostTurnReplySender(std::shared_ptr<detail::ReplyChannelState> state) : state_(std::move(state)) {}
  HostTurnReplySender(HostTurnReplySender&&) noexcept = default;
  HostTurnReplySender& operator=(HostTurnReplySender&& other) noexcept;
  HostTurnReplySender(const HostTurnReplySender&) = delete;
  HostTurnReplySender& operator=(const HostTurnReplySender&) = delete;
  ~HostTurnReplySender() { close(); }

  // Hands the value over once; false when the receiver no longer waits (the value is dropped).
  bool send(Json value);

 private:
  void close();
  std::shared_ptr<detail::ReplyChannelState> state_;
};

class HostTurnReplyReceiver {
 public:
  explicit HostTurnReplyReceiver(std::shared_ptr<detail::ReplyChannelState> state)
      : state_(std::move(state)) {}
  HostTurnReplyReceiver(HostTurnReplyReceiver&&) noexcept = default;
  HostTurnReplyReceiver(const HostTurnReplyReceiver&) = delete;
  HostTurnReplyReceiver& operator=(const HostTurnReplyReceiver&) = delete;
  ~HostTurnReplyReceiver();

  // The value once sent; kHostTurnReplyChannelClosed when the sender went away without sending.
  // A task cancelled while it waits (a time-out, a stop) ends with operation_aborted and leaves a
  // value that comes meanwhile in the channel, for take_sent().
  runtime::Task<Result<Json>> receive();

  // The value sent and not yet received; none otherwise. Never waits.
  std::optional<Json> take_sent();

 private:
  std::shared_ptr<detail::ReplyChannelState> state_;
};

std::pair<HostTurnReplySender, HostTurnReplyReceiver> open_host_turn_reply_channel();

}  // namespace quorvex::turn

#pragma once
// The relay task of a stream feed: one per feed. It waits for the first of the wake signal (sends
// what is ready), its 16 ms tick (moves the typing pace on by the time since it last did, when
// anything is pending, and sends) and a command (flush, record). It ends when the command queue
// ends, dropping whatever the head still holds.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "runtime/cancellation.h"
#include "agent/turn/stream/feed_inbox.h"
#include "agent/turn/stream/stream_feed.h"
#include "agent/turn/stream/stream_feed_head.h"

namespace quorvex::turn {

inline constexpr std::chrono::milliseconds kFeedTick{16};
inline constexpr std::size_t kRecordRevealStep = 6;  // characters per tick while a record closes the text

struct StreamFeedRelay {
  feed::HostTurnEventEmitter emit;  // frames go out as host-turn feed records of their window
  std::shared_ptr<FeedInbox> inbox;
  std::shared_ptr<SharedStreamFeedHead> head;
  runtime::CancellationToken stop;
  std::shared_ptr<FeedReceiverGuard> receiver;  // closes the inbox when the relay is gone
};

boost::asio::awaitable<void> stream_feed_head_task(StreamFeedRelay relay);

}  // namespace quorvex::turn

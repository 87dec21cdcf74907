#include "agent/turn/stream/stream_feed.h"

#include <utility>

#include "agent/turn/stream/stream_feed_relay.h"

namespace quorvex::turn {

StreamFeedHandle start_stream_feed(runtime::TaskGroup& owner, feed::HostTurnEventEmitter emit,
                                   runtime::CancellationToken stop,
                                   const std::optional<std::string>& shown_reasoning,
                                   std::optional<runtime::Executor> home) {
  auto inbox = std::make_shared<FeedInbox>();
  auto head =
      std::make_shared<SharedStreamFeedHead>(kStreamFeedHeadLock, new_stream_feed_head(shown_reasoning));
  StreamFeedHandle handle{FeedSender(inbox), head};
  StreamFeedRelay relay{std::move(emit), inbox, head, std::move(stop),
                        std::make_shared<FeedReceiverGuard>(inbox)};
  auto run = [relay = std::move(relay)]() { return stream_feed_head_task(relay); };
  if (home) {
    owner.spawn_on(std::move(*home), std::move(run));
  } else {
    owner.spawn(std::move(run));
  }
  return handle;
}

void push_stream_feed_delta(const StreamFeedHandle& handle, feed::FeedRecord record) {
  bool wake = false;
  {
    auto head = handle.head->lock_or_fatal();
    ingest_feed_record(*head, std::move(record));
    wake = feed_head_has_arrival_work(*head);
  }
  // A piece that only grows a painted face waits for the relay's next tick: no hand-off for it.
  if (!wake) return;
  if (FeedInbox* inbox = handle.commands.inbox()) inbox->ring();
}

void push_stream_call_piece(const StreamFeedHandle& handle, feed::ToolCallPieceDelta piece,
                            const std::function<feed::FeedEnvelope()>& envelope) {
  bool wake = false;
  {
    auto head = handle.head->lock_or_fatal();
    if (!ingest_later_call_piece(*head, piece)) ingest_feed_record(*head, feed::FeedRecord{envelope(), std::move(piece)});
    wake = feed_head_has_arrival_work(*head);
  }
  if (!wake) return;
  if (FeedInbox* inbox = handle.commands.inbox()) inbox->ring();
}

boost::asio::awaitable<void> flush_stream_feed(StreamFeedHandle handle) {
  FeedReplyPair reply = new_feed_reply();
  if (FeedInbox* inbox = handle.commands.inbox()) inbox->send(FeedFlushCommand{std::move(reply.sender)});
  co_await reply.receiver.wait();
}

boost::asio::awaitable<void> record_stream_feed(StreamFeedHandle handle, std::optional<feed::FeedRecord> payload) {
  FeedReplyPair reply = new_feed_reply();
  if (FeedInbox* inbox = handle.commands.inbox()) {
    inbox->send(FeedRecordCommand{std::move(payload), std::move(reply.sender)});
  }
  co_await reply.receiver.wait();
}

}  // namespace quorvex::turn

#pragma once
// A turn's stream feed: its head, and the relay task that takes frames out of the head at the
// typing pace and sends them to the window as host-turn feed records.
//
//   auto feed = start_stream_feed(turn_tasks, emit, stop, std::nullopt);
//   push_stream_feed_delta(feed, record);         // from the streaming request, any thread
//   co_await flush_stream_feed(std::move(feed));  // everything pushed so far is out; the relay ends
//                                                  // once every handle is gone
//
// The relay belongs to the owner's task group (cancelling the group ends it). The stop token only
// shortens the closing of the assistant text (record_stream_feed); a stopped turn still flushes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "agent/feed/host_turn_context.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/task_group.h"
#include "agent/turn/stream/feed_inbox.h"
#include "agent/turn/stream/stream_feed_head.h"

namespace quorvex::turn {

// What the turn holds of its feed; copies share the head and the relay and count as senders of
// the command queue, which ends (and with it the relay) when the last copy is gone.
struct StreamFeedHandle {
  FeedSender commands;
  std::shared_ptr<SharedStreamFeedHead> head;
};

// Makes the head (its reasoning lane already showing `shown_reasoning`, when not empty) and starts
// its relay task in `owner`; the relay sends its frames through `emit` as host-turn feed records.
// With `home` the relay runs there (the executor of the task that streams into the head, so its wakes
// and the stream's pieces hand on to each other on one thread), else on a strand of its own.
StreamFeedHandle start_stream_feed(runtime::TaskGroup& owner, feed::HostTurnEventEmitter emit,
                                   runtime::CancellationToken stop,
                                   const std::optional<std::string>& shown_reasoning,
                                   std::optional<runtime::Executor> home = std::nullopt);

// Merges the record into the head and wakes the relay, which sends what is ready at once; a piece
// that only grows a face already painted wakes nothing (the relay's next tick repaints it).
void push_stream_feed_delta(const StreamFeedHandle& handle, feed::FeedRecord record);

// The same for a streamed call's piece, its record's envelope made by `envelope` only for the call's
// first piece: a later one merges into the call, which keeps the envelope of its first.
void push_stream_call_piece(const StreamFeedHandle& handle, feed::ToolCallPieceDelta piece,
                            const std::function<feed::FeedEnvelope()>& envelope);

// Completes once everything pushed so far has been sent in full (or at once when the relay has
// ended); the handle is consumed.
boost::asio::awaitable<void> flush_stream_feed(StreamFeedHandle handle);

// Merges `payload` (when given), closes the assistant text and completes once it has been sent,
// 6 characters per 16 ms; a stop cuts the closing short and nothing more is sent then.
boost::asio::awaitable<void> record_stream_feed(StreamFeedHandle handle, std::optional<feed::FeedRecord> payload);

}  // namespace quorvex::turn

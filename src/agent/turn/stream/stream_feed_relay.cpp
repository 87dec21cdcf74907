#include "agent/turn/stream/stream_feed_relay.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/timer.h"
#include "agent/feed/host_turn_context.h"

namespace quorvex::turn {

namespace {

using Clock = std::chrono::steady_clock;

// Runs `step` on the head under its lock and returns what it took; the caller emits it after
// the lock is released.
template <class Step>
auto with_head(const StreamFeedRelay& relay, Step step) {
  auto head = relay.head->lock_or_fatal();
  return step(*head);
}

// Commands that wait behind the one being handled: their payloads are merged now, their replies
// answered once the procedure ends, in arrival order.
std::vector<FeedReplySender> drain_commands(const StreamFeedRelay& relay) {
  std::vector<FeedReplySender> kept;
  while (auto command = relay.inbox->try_take()) {
    if (auto* flush = std::get_if<FeedFlushCommand>(&*command)) {
      kept.push_back(std::move(flush->done));
      continue;
    }
    auto& record = std::get<FeedRecordCommand>(*command);
    if (record.payload) {
      with_head(relay, [&](StreamFeedHead& head) {
        ingest_feed_record(head, std::move(*record.payload));
        return 0;
      });
    }
    kept.push_back(std::move(record.done));
  }
  return kept;
}

void answer_all(FeedReplySender& received, std::vector<FeedReplySender>& kept) {
  received.answer();
  for (FeedReplySender& done : kept) done.answer();
}

bool text_hidden(const StreamFeedHead& head) {
  return reveal_lane_has_backlog(head.reasoning) || reveal_lane_has_backlog(head.assistant);
}

// Takes what `step` returns from the head under its lock, then writes each frame and sends it, in
// order, as a host-turn feed record of its window, with the lock released.
template <class Step>
void send_from_head(const StreamFeedRelay& relay, Step step) {
  std::vector<StreamFeedFrame> frames = with_head(relay, step);
  for (StreamFeedFrame& frame : frames) {
    feed::emit_host_turn_event(relay.emit, feed::kProjectHostFeedAction, write_stream_feed_frame(std::move(frame)),
                               std::nullopt);
  }
}

std::vector<StreamFeedFrame> final_frames(StreamFeedHead& head) { return take_final_frames(head); }

std::vector<StreamFeedFrame> face_frames(StreamFeedHead& head) {
  std::vector<StreamFeedFrame> frames;
  for (Json& face : drain_tool_call_faces(head)) frames.emplace_back(std::in_place_type<Json>, std::move(face));
  return frames;
}

boost::asio::awaitable<void> run_flush(const StreamFeedRelay& relay, FeedReplySender received) {
  std::vector<FeedReplySender> kept = drain_commands(relay);
  send_from_head(relay, [](StreamFeedHead& head) {
    head.reasoning.ingest_closed = true;
    head.assistant.ingest_closed = true;
    return face_frames(head);
  });
  for (;;) {
    bool hidden = false;
    send_from_head(relay, [&hidden](StreamFeedHead& head) {
      advance_reveal_fast(head, kFeedTick);
      std::vector<StreamFeedFrame> frames = take_frames(head);
      hidden = text_hidden(head);
      return frames;
    });
    if (!hidden) break;
    co_await runtime::sleep_for(kFeedTick);
  }
  send_from_head(relay, final_frames);
  answer_all(received, kept);
}

boost::asio::awaitable<void> run_record(const StreamFeedRelay& relay, FeedRecordCommand received) {
  if (received.payload) {
    with_head(relay, [&](StreamFeedHead& head) {
      ingest_feed_record(head, std::move(*received.payload));
      return 0;
    });
  }
  std::vector<FeedReplySender> kept = drain_commands(relay);
  send_from_head(relay, [](StreamFeedHead& head) {
    head.assistant.ingest_closed = true;
    return face_frames(head);
  });
  while (!relay.stop.is_cancelled()) {
    bool hidden = false;
    bool revealing = false;
    send_from_head(relay, [&](StreamFeedHead& head) {
      RevealLane& lane = head.assistant;
      const std::size_t total = reveal_lane_total(lane);
      if (!lane.envelope || lane.revealed >= total) return std::vector<StreamFeedFrame>();
      revealing = true;
      lane.revealed = std::min(total, lane.revealed + kRecordRevealStep);
      std::vector<StreamFeedFrame> frames = take_frames(head);
      hidden = lane.revealed < total;
      return frames;
    });
    if (!revealing || !hidden) break;
    auto pause = runtime::sleep_for(kFeedTick);
    co_await runtime::until_cancelled(relay.stop, std::move(pause));
  }
  if (!relay.stop.is_cancelled()) send_from_head(relay, final_frames);
  answer_all(received.done, kept);
}

// The next tick of the 16 ms grid after `now`: ticks missed meanwhile are skipped.
Clock::time_point next_tick_after(Clock::time_point tick, Clock::time_point now) {
  if (now < tick) return tick;
  const auto missed = (now - tick) / kFeedTick;
  return tick + kFeedTick * (missed + 1);
}

boost::asio::awaitable<void> relay_loop(const StreamFeedRelay& relay) {
  Clock::time_point next_tick = Clock::now() + kFeedTick;  // the first tick completes at once
  Clock::time_point last_advance = Clock::now();
  for (;;) {
    co_await runtime::detail::throw_if_cancelled();
    Clock::time_point now = Clock::now();
    if (now < next_tick) co_await relay.inbox->wait_for(next_tick - now);
    if (relay.inbox->ended()) co_return;  // whatever the head still holds is dropped

    now = Clock::now();
    if (now >= next_tick) {
      next_tick = next_tick_after(next_tick, now);
      send_from_head(relay, [&last_advance](StreamFeedHead& head) {
        if (!feed_head_has_pending(head)) return std::vector<StreamFeedFrame>();
        const Clock::time_point instant = Clock::now();
        const auto elapsed = instant - std::exchange(last_advance, instant);
        advance_reveal_paced(head, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
        return take_frames(head);
      });
    }
    if (relay.inbox->take_wake()) {
      // The first text of a lane, and what arrives after a quiet tick or more, is revealed at
      // once at the pace it has earned (at least one tick's), rather than at the next tick.
      send_from_head(relay, [&last_advance](StreamFeedHead& head) {
        const Clock::time_point instant = Clock::now();
        const bool first_text = (head.assistant.revealed == 0 && reveal_lane_has_backlog(head.assistant)) ||
                                (head.reasoning.revealed == 0 && reveal_lane_has_backlog(head.reasoning));
        if ((first_text || instant - last_advance >= kFeedTick) && feed_head_has_pending(head)) {
          const auto elapsed = std::max<Clock::duration>(instant - std::exchange(last_advance, instant), kFeedTick);
          advance_reveal_paced(head, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
        }
        return take_arrival_frames(head);
      });
    }
    if (auto command = relay.inbox->try_take()) {
      if (auto* flush = std::get_if<FeedFlushCommand>(&*command)) {
        co_await run_flush(relay, std::move(flush->done));
      } else {
        co_await run_record(relay, std::move(std::get<FeedRecordCommand>(*command)));
      }
      next_tick = next_tick_after(next_tick, Clock::now());  // ticks during the procedure are skipped
    }
  }
}

}  // namespace

boost::asio::awaitable<void> stream_feed_head_task(StreamFeedRelay relay) {
  try {
    co_await relay_loop(relay);
  } catch (const boost::system::system_error& error) {
    // The owner's group was cancelled: the relay ends with it.
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
}

}  // namespace quorvex::turn

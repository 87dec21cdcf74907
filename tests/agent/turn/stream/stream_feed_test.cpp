#include "agent/turn/stream/stream_feed.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/run_task.h"
#include "runtime/task_group.h"

namespace quorvex::turn {
namespace {

using runtime::Task;
using runtime::testing::run_task;

feed::FeedEnvelope relay_envelope() {
  feed::FeedEnvelope envelope;
  envelope.turn_id = "t1";
  return envelope;
}

feed::FeedRecord text(const std::string& kind, const std::string& content) {
  return feed::FeedRecord{relay_envelope(), feed::TextDelta{kind, content, true}};
}

// A record of a kind the head does not read.
feed::FeedRecord feed_note(const std::string& kind) {
  return feed::FeedRecord{relay_envelope(), feed::PassThroughDelta{Json{{"kind", kind}}.dump()}};
}

// The window's view of the emitted records: each lane's text as the frames build it, the last
// frame of each lane, and how often each other kind arrived.
struct WindowView {
  std::map<std::string, std::string> shown;
  std::map<std::string, Json> last_frame;
  std::map<std::string, int> others;
};

WindowView view_of(const std::vector<Json>& records) {
  WindowView view;
  for (const Json& record : records) {
    const Json& delta = record.at("delta");
    const std::string kind = delta.at("kind").get<std::string>();
    if (kind != "reasoning" && kind != "assistant") {
      ++view.others[kind];
      continue;
    }
    EXPECT_EQ(record.at("turnId"), "t1") << "frames keep the record's envelope";
    EXPECT_EQ(delta.at("reveal"), true);
    std::string& shown = view.shown[kind];
    if (delta.at("fragment").get<bool>()) {
      shown += delta.at("content").get<std::string>();
    } else {
      shown = delta.at("content").get<std::string>();
    }
    view.last_frame[kind] = record;
  }
  return view;
}

class StreamFeedRelayTest : public ::testing::Test {
 protected:
  feed::HostTurnEventEmitter emitter() {
    return [this](const std::optional<std::string>& window, const std::string& event, const Json& payload) {
      EXPECT_EQ(event, feed::kHostTurnFeedEvent);
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(payload);
      windows_.push_back(window);
    };
  }
  std::vector<Json> records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  std::vector<std::optional<std::string>> windows() {
    std::lock_guard<std::mutex> lock(mutex_);
    return windows_;
  }
  StreamFeedHandle start(const std::optional<std::string>& shown_reasoning = std::nullopt) {
    return start_stream_feed(owner_, emitter(), stop_, shown_reasoning);
  }
  void flush(StreamFeedHandle feed) {
    run_task<void>(runtime_, [&feed]() { return flush_stream_feed(std::move(feed)); });
  }
  void record(StreamFeedHandle feed, std::optional<feed::FeedRecord> payload) {
    run_task<void>(runtime_,
                   [&feed, &payload]() { return record_stream_feed(std::move(feed), std::move(payload)); });
  }
  // Completes once the relay has ended.
  void await_relay_end() {
    run_task<void>(runtime_, [this]() { return owner_.wait(); });
  }

  std::mutex mutex_;
  std::vector<Json> records_;
  std::vector<std::optional<std::string>> windows_;
  runtime::CancellationToken stop_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 1}};
  runtime::TaskGroup owner_{runtime_, "stream feed"};
};

TEST_F(StreamFeedRelayTest, FlushSendsEverythingPushedThenTheRelayEndsWithItsLastHandle) {
  StreamFeedHandle feed = start(std::string("Seeded. "));
  const std::vector<std::string> reasoning = {"Let me ", "think \u00e9", "bout it."};
  const std::vector<std::string> answer = {"Hello", ", ", "w\u00f6rld", "! ", std::string(300, 'x')};
  for (const auto& piece : reasoning) push_stream_feed_delta(feed, text("reasoning", piece));
  push_stream_feed_delta(feed, feed_note("usage_note"));
  for (const auto& piece : answer) push_stream_feed_delta(feed, text("assistant", piece));

  flush(std::move(feed));
  await_relay_end();

  WindowView view = view_of(records());
  EXPECT_EQ(view.shown["reasoning"], "Let me think \u00e9bout it.") << "the seed is not sent again";
  std::string whole_answer;
  for (const auto& piece : answer) whole_answer += piece;
  EXPECT_EQ(view.shown["assistant"], whole_answer);
  for (const char* lane : {"reasoning", "assistant"}) {
    SCOPED_TRACE(lane);
    EXPECT_EQ(view.last_frame[lane]["delta"]["ingestClosed"], true);
    EXPECT_EQ(view.last_frame[lane]["delta"]["revealComplete"], true);
  }
  EXPECT_EQ(view.others, (std::map<std::string, int>{{"usage_note", 1}}));
}

TEST_F(StreamFeedRelayTest, EachFrameGoesOutInOrderToTheWindowItNames) {
  StreamFeedHandle feed = start();
  feed::FeedRecord first = feed_note("usage_note");
  first.envelope.window_label = "main";
  push_stream_feed_delta(feed, first);
  push_stream_feed_delta(feed, feed_note("plan_note"));
  flush(std::move(feed));
  await_relay_end();

  const std::vector<Json> sent = records();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["delta"]["kind"], "usage_note");
  EXPECT_EQ(sent[1]["delta"]["kind"], "plan_note");
  for (const Json& record : sent) EXPECT_FALSE(record.contains("llm"));
  EXPECT_EQ(windows(), (std::vector<std::optional<std::string>>{std::string("main"), std::nullopt}));
}

TEST_F(StreamFeedRelayTest, FlushOfAnEmptyFeedIsAnsweredWithNothingSent) {
  flush(start());
  await_relay_end();
  EXPECT_TRUE(records().empty());
}

TEST_F(StreamFeedRelayTest, CommandsQueuedBehindAFlushAreAnsweredAfterTheSameDrain) {
  StreamFeedHandle feed = start();
  push_stream_feed_delta(feed, text("assistant", "abc"));
  run_task<void>(runtime_, [&feed]() -> Task<void> {
    FeedReplyPair first = new_feed_reply();
    FeedReplyPair second = new_feed_reply();
    FeedReplyPair third = new_feed_reply();
    feed.commands.inbox()->send(FeedFlushCommand{std::move(first.sender)});
    feed.commands.inbox()->send(FeedFlushCommand{std::move(second.sender)});
    feed.commands.inbox()->send(FeedRecordCommand{feed_note("gate_note"), std::move(third.sender)});
    co_await first.receiver.wait();
    co_await second.receiver.wait();
    co_await third.receiver.wait();
  });
  feed = StreamFeedHandle{};
  await_relay_end();
  WindowView view = view_of(records());
  EXPECT_EQ(view.shown["assistant"], "abc");
  EXPECT_EQ(view.others["gate_note"], 1);
}

TEST_F(StreamFeedRelayTest, RecordClosesTheAssistantTextAndSendsItsPayload) {
  StreamFeedHandle feed = start();
  push_stream_feed_delta(feed, text("assistant", "The verdict is in: pass."));
  for (std::optional<feed::FeedRecord> payload :
       {std::optional<feed::FeedRecord>(feed_note("gate_verdict")), std::optional<feed::FeedRecord>()}) {
    record(feed, payload);
    WindowView view = view_of(records());
    EXPECT_EQ(view.shown["assistant"], "The verdict is in: pass.");
    EXPECT_EQ(view.last_frame["assistant"]["delta"]["ingestClosed"], true);
    EXPECT_EQ(view.last_frame["assistant"]["delta"]["revealComplete"], true);
    EXPECT_EQ(view.others["gate_verdict"], 1);
  }
  feed = StreamFeedHandle{};
  await_relay_end();
}

TEST_F(StreamFeedRelayTest, RecordAfterAStopMergesButDoesNotWaitForTheText) {
  StreamFeedHandle feed = start();
  const std::string long_answer(2'000, 'y');  // 6 characters a tick would take seconds
  push_stream_feed_delta(feed, text("assistant", long_answer));
  stop_.cancel();
  record(feed, feed_note("gate_verdict"));
  flush(std::move(feed));  // the stop does not end the relay: a flush still sends everything
  await_relay_end();
  WindowView view = view_of(records());
  EXPECT_EQ(view.shown["assistant"], long_answer);
  EXPECT_EQ(view.others["gate_verdict"], 1);
}

TEST_F(StreamFeedRelayTest, CancellingTheOwnerEndsTheRelayAndLaterFlushesReturnAtOnce) {
  StreamFeedHandle feed = start();
  push_stream_feed_delta(feed, text("assistant", std::string(20'000, 'z')));
  owner_.cancel();
  await_relay_end();
  flush(feed);
  record(feed, feed_note("late"));
  EXPECT_EQ(view_of(records()).others.count("late"), 0u);
  EXPECT_FALSE(owner_.spawn([]() -> Task<void> { co_return; }));
}

}  // namespace
}  // namespace quorvex::turn

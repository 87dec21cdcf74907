#include "peer/core/peer_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::peer {
namespace {

using namespace std::chrono_literals;
using runtime::CancellationToken;
using runtime::Runtime;
using runtime::Task;
using runtime::testing::run_task;
using Kind = PeerEventRead::Kind;

Json numbered(int n) { return Json{{"type", "n"}, {"n", n}}; }

class PeerChannel : public ::testing::Test {
 protected:
  // The next read of the subscription, on the runtime, with a token nobody cancels.
  PeerEventRead read(const std::shared_ptr<PeerEventSubscription>& events) {
    return read_with(events, CancellationToken());
  }
  PeerEventRead read_with(const std::shared_ptr<PeerEventSubscription>& events, CancellationToken cancel) {
    // The task holds no share of the subscription: a test counts the subscribers it keeps itself.
    PeerEventSubscription* subscription = events.get();
    return run_task<PeerEventRead>(runtime_, [subscription, cancel]() -> Task<PeerEventRead> {
      co_return co_await subscription->next(cancel);
    });
  }
  // Whether a read finds nothing within a short look (the subscription is caught up).
  bool caught_up(const std::shared_ptr<PeerEventSubscription>& events) {
    CancellationToken look;
    auto cancel_soon = [look]() -> Task<void> {
      co_await runtime::sleep_for(50ms);
      look.cancel();
    };
    runtime_.spawn(std::move(cancel_soon));
    return read_with(events, look).kind == Kind::kCancelled;
  }

  Runtime runtime_{{.worker_threads = 4, .blocking_threads = 1}};
  PeerController controller_;
};

TEST_F(PeerChannel, WithNoSubscriberAnEventIsDroppedAndNotKeptForLaterOnes) {
  controller_.publish(numbered(1));
  auto events = controller_.subscribe();
  controller_.publish(numbered(2));
  EXPECT_EQ(read(events).event, numbered(2));
  EXPECT_TRUE(caught_up(events));
}

TEST_F(PeerChannel, EverySubscriberReceivesEveryEventInOrder) {
  std::vector<std::shared_ptr<PeerEventSubscription>> subscribers;
  for (int i = 0; i < 3; ++i) subscribers.push_back(controller_.subscribe());
  EXPECT_EQ(controller_.subscriber_count(), 3u);
  for (int n = 0; n < 5; ++n) controller_.publish(numbered(n));
  for (const auto& events : subscribers) {
    for (int n = 0; n < 5; ++n) {
      const PeerEventRead got = read(events);
      ASSERT_EQ(got.kind, Kind::kEvent);
      EXPECT_EQ(got.event, numbered(n));
    }
    EXPECT_TRUE(caught_up(events));
  }
  subscribers.pop_back();
  EXPECT_EQ(controller_.subscriber_count(), 2u);
  subscribers.clear();
  EXPECT_EQ(controller_.subscriber_count(), 0u);
}

TEST_F(PeerChannel, ASubscriberFurtherBehindThanTheCapacityLosesTheOldestAndIsToldHowMany) {
  struct Case {
    int published;
    std::uint64_t missed;
  };
  for (const Case& c : {Case{static_cast<int>(kPeerEventCapacity), 0}, Case{static_cast<int>(kPeerEventCapacity) + 1, 1},
                        Case{static_cast<int>(kPeerEventCapacity) + 100, 100}}) {
    SCOPED_TRACE(c.published);
    auto slow = controller_.subscribe();
    auto keeping_up = controller_.subscribe();
    for (int n = 0; n < c.published; ++n) {
      controller_.publish(numbered(n));
      const PeerEventRead got = read(keeping_up);
      ASSERT_EQ(got.kind, Kind::kEvent);
      ASSERT_EQ(got.event, numbered(n));
    }
    int next = 0;
    if (c.missed > 0) {
      const PeerEventRead lag = read(slow);
      ASSERT_EQ(lag.kind, Kind::kLagged);
      EXPECT_EQ(lag.missed, c.missed);
      next = static_cast<int>(c.missed);
    }
    for (; next < c.published; ++next) {
      const PeerEventRead got = read(slow);
      ASSERT_EQ(got.kind, Kind::kEvent);
      ASSERT_EQ(got.event, numbered(next));
    }
    EXPECT_TRUE(caught_up(slow));
  }
}

TEST_F(PeerChannel, AWaitingReadEndsWithTheNextEventOrWithItsToken) {
  auto events = controller_.subscribe();
  std::thread publisher([this] {
    std::this_thread::sleep_for(30ms);
    controller_.publish(numbered(7));
  });
  EXPECT_EQ(read(events).event, numbered(7));
  publisher.join();

  CancellationToken cancel;
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(30ms);
    cancel.cancel();
  });
  EXPECT_EQ(read_with(events, cancel).kind, Kind::kCancelled);
  canceller.join();
  // A token cancelled before the read ends it at once, even with an event waiting.
  controller_.publish(numbered(8));
  EXPECT_EQ(read_with(events, cancel).kind, Kind::kCancelled);
  EXPECT_EQ(read(events).event, numbered(8));
}

// A publisher on a plain thread far faster than a reader: every event the reader gets comes in
// order, and what it got plus what it was told it missed is everything.
TEST_F(PeerChannel, AReaderRacingAPublisherAccountsForEveryEvent) {
  constexpr int kTotal = 20000;
  auto events = controller_.subscribe();
  std::thread publisher([this] {
    for (int n = 0; n < kTotal; ++n) controller_.publish(numbered(n));
    controller_.publish(Json{{"type", "end"}});
  });
  auto read_all = [events]() -> Task<std::vector<std::int64_t>> {
    std::vector<std::int64_t> tally{0, 0, -1, 1};  // received, missed, last number, in order
    while (true) {
      PeerEventRead got = co_await events->next(CancellationToken());
      if (got.kind == Kind::kLagged) {
        tally[1] += static_cast<std::int64_t>(got.missed);
        continue;
      }
      if (got.event["type"] == "end") co_return tally;
      const std::int64_t n = got.event["n"].get<std::int64_t>();
      if (n <= tally[2]) tally[3] = 0;
      tally[2] = n;
      ++tally[0];
    }
  };
  const std::vector<std::int64_t> tally = run_task<std::vector<std::int64_t>>(runtime_, read_all, 60s);
  publisher.join();
  EXPECT_EQ(tally[0] + tally[1], kTotal);
  EXPECT_EQ(tally[3], 1) << "events came out of order";
  EXPECT_EQ(tally[2], kTotal - 1);
}

class PeerCancelledJobs : public PeerChannel {};

TEST_F(PeerCancelledJobs, AStopIsPublishedLiveWithItsThreadAndReplayedWithout) {
  auto events = controller_.subscribe();
  controller_.mark_job_cancelled("  job-1 \n", std::string("thread-1"));
  controller_.mark_job_cancelled("job-2", std::nullopt);
  EXPECT_EQ(read(events).event, (Json{{"type", "session_cancelled"},
                                      {"jobId", "job-1"},
                                      {"threadId", "thread-1"},
                                      {"reason", "Stopped by you."}}));
  EXPECT_EQ(read(events).event, (Json{{"type", "session_cancelled"},
                                      {"jobId", "job-2"},
                                      {"threadId", nullptr},
                                      {"reason", "Stopped by you."}}));
  const std::vector<Json> replay = controller_.cancelled_job_events();
  ASSERT_EQ(replay.size(), 2u);
  EXPECT_EQ(replay[0], (Json{{"type", "session_cancelled"}, {"jobId", "job-1"}, {"reason", "Stopped by you."}}));
  EXPECT_EQ(replay[1], (Json{{"type", "session_cancelled"}, {"jobId", "job-2"}, {"reason", "Stopped by you."}}));
}

TEST_F(PeerCancelledJobs, ABlankIdIsIgnoredAndATwiceStoppedJobIsHeldOnce) {
  auto events = controller_.subscribe();
  controller_.mark_job_cancelled(" \t", std::nullopt);
  EXPECT_TRUE(controller_.cancelled_job_events().empty());
  EXPECT_TRUE(caught_up(events));
  controller_.mark_job_cancelled("job-1", std::nullopt);
  controller_.mark_job_cancelled("job-1", std::nullopt);
  EXPECT_EQ(controller_.cancelled_job_events().size(), 1u);
}

TEST_F(PeerCancelledJobs, ClearingForgetsTheTrimmedIdAndNothingElse) {
  controller_.mark_job_cancelled("job-1", std::nullopt);
  controller_.mark_job_cancelled("job-2", std::nullopt);
  controller_.clear_cancelled_job("unknown");
  controller_.clear_cancelled_job("");
  controller_.clear_cancelled_job("JOB-1");
  EXPECT_EQ(controller_.cancelled_job_events().size(), 2u);
  controller_.clear_cancelled_job("  job-1  ");
  const std::vector<Json> replay = controller_.cancelled_job_events();
  ASSERT_EQ(replay.size(), 1u);
  EXPECT_EQ(replay[0]["jobId"], "job-2");
}

}  // namespace
}  // namespace quorvex::peer

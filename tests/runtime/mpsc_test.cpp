#include "runtime/mpsc.h"

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

class MpscTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 3, .blocking_threads = 1}};
};

// Receives until the channel closes.
Task<std::vector<int>> drain(MpscReceiver<int>& rx) {
  std::vector<int> got;
  while (auto value = co_await rx.receive()) got.push_back(*value);
  co_return got;
}

TEST_F(MpscTest, ValuesFromManySendersArriveAndTheEndIsSeen) {
  auto [tx, rx] = make_mpsc<int>();
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([t, copy = tx]() mutable {
      for (int i = 0; i < 250; ++i) ASSERT_TRUE(copy.send(t * 1000 + i));
    });
  }
  { auto last = std::move(tx); }  // only the threads' copies remain
  auto got = run_task<std::vector<int>>(runtime_, [&rx = rx]() -> Task<std::vector<int>> { co_return co_await drain(rx); });
  for (auto& sender : senders) sender.join();

  ASSERT_EQ(got.size(), 1000u);
  EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), 1000u);
  // Each sender's values keep their order.
  std::vector<int> last(4, -1);
  for (int value : got) {
    EXPECT_GT(value % 1000, last[value / 1000]);
    last[value / 1000] = value % 1000;
  }
  EXPECT_TRUE(rx.is_finished());
}

TEST_F(MpscTest, QueuedValuesOutliveTheSenders) {
  auto [tx, rx] = make_mpsc<int>();
  tx.send(1);
  tx.send(2);
  auto copy = tx;
  copy = std::move(tx);
  copy.send(3);
  { auto gone = std::move(copy); }
  EXPECT_FALSE(rx.is_finished());
  auto got = run_task<std::vector<int>>(runtime_, [&rx = rx]() -> Task<std::vector<int>> { co_return co_await drain(rx); });
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rx.try_receive(), std::nullopt);
}

TEST_F(MpscTest, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_mpsc<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  EXPECT_FALSE(tx.send(2));
}

TEST_F(MpscTest, TryReceiveTakesOnlyWhatIsQueued) {
  auto [tx, rx] = make_mpsc<int>();
  EXPECT_EQ(rx.try_receive(), std::nullopt);
  tx.send(4);
  EXPECT_EQ(rx.try_receive(), 4);
  EXPECT_EQ(rx.try_receive(), std::nullopt);
}

// Receives that time out while values arrive from another thread must not
// swallow any value.
TEST_F(MpscTest, TimedOutReceivesLoseNothing) {
  auto [tx, rx] = make_mpsc<int>();
  constexpr int kCount = 300;
  std::thread sender([tx = std::move(tx)]() mutable {
    for (int i = 0; i < kCount; ++i) {
      tx.send(i);
      if (i % 16 == 0) std::this_thread::sleep_for(100us);
    }
  });
  auto got = run_task<std::vector<int>>(runtime_, [&rx = rx]() -> Task<std::vector<int>> {
    std::vector<int> values;
    for (;;) {
      auto value = co_await with_timeout(rx.receive(), 50us);
      if (!value) continue;        // timed out: try again
      if (!*value) break;          // closed
      values.push_back(**value);
    }
    co_return values;
  });
  sender.join();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], i);
}

}  // namespace
}  // namespace quorvex::runtime

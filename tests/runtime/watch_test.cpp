#include "runtime/watch.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

class WatchTest : public ::testing::Test {
 protected:
  bool changed(WatchReceiver<std::string>& rx) {
    return run_task<bool>(runtime_, [&rx]() -> Task<bool> { co_return co_await rx.changed(); });
  }
  Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1}};
};

TEST_F(WatchTest, ReceiversSeeTheLatestValue) {
  auto [tx, rx] = make_watch<std::string>("idle");
  EXPECT_EQ(rx.borrow(), "idle");
  EXPECT_FALSE(rx.has_changed());
  tx.send("connecting");
  tx.send("online");
  EXPECT_TRUE(rx.has_changed());
  EXPECT_TRUE(changed(rx));  // several sends, one change
  EXPECT_EQ(rx.borrow(), "online");
  EXPECT_FALSE(rx.has_changed());

  auto later = tx.subscribe();
  EXPECT_FALSE(later.has_changed());
  EXPECT_EQ(later.borrow(), "online");
  EXPECT_EQ(tx.borrow(), "online");
}

TEST_F(WatchTest, ChangedWaitsForTheNextSend) {
  auto [tx, rx] = make_watch<std::string>("idle");
  auto copy = rx;
  std::thread sender([&tx = tx] {
    std::this_thread::sleep_for(2ms);
    tx.send("stop");
  });
  EXPECT_TRUE(changed(copy));
  sender.join();
  EXPECT_EQ(copy.borrow_and_update(), "stop");
  EXPECT_TRUE(rx.has_changed());  // copies track what they have seen on their own
}

TEST_F(WatchTest, SenderGoneEndsWaitingButAnUnseenValueComesFirst) {
  auto [tx, rx] = make_watch<std::string>("idle");
  auto idle = tx.subscribe();
  tx.send("last");
  { auto gone = std::move(tx); }
  EXPECT_TRUE(changed(rx));
  EXPECT_EQ(rx.borrow(), "last");
  EXPECT_FALSE(changed(rx));
  EXPECT_TRUE(changed(idle));
  EXPECT_FALSE(changed(idle));
}

TEST_F(WatchTest, SenderDroppedWhileWaiting) {
  auto [tx, rx] = make_watch<std::string>("idle");
  std::thread dropper([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(2ms);
    auto gone = std::move(tx);
  });
  EXPECT_FALSE(changed(rx));
  dropper.join();
  EXPECT_EQ(rx.borrow(), "idle");
}

TEST_F(WatchTest, TimedOutWaitLeavesTheChangeForLater) {
  auto [tx, rx] = make_watch<std::string>("idle");
  auto timed_out = run_task<std::optional<bool>>(
      runtime_, [&rx = rx]() -> Task<std::optional<bool>> { co_return co_await with_timeout(rx.changed(), 1ms); });
  EXPECT_EQ(timed_out, std::nullopt);
  tx.send("go");
  EXPECT_TRUE(changed(rx));
}

}  // namespace
}  // namespace quorvex::runtime

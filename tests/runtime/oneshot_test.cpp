#include "runtime/oneshot.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

class OneshotTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1}};
};

TEST_F(OneshotTest, ValueSentFromAnotherThreadArrives) {
  auto [tx, rx] = make_oneshot<std::string>();
  std::thread sender([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(tx.send("ready"));
  });
  auto got = run_task<std::optional<std::string>>(
      runtime_, [&rx = rx]() -> Task<std::optional<std::string>> { co_return co_await rx.receive(); });
  sender.join();
  EXPECT_EQ(got, "ready");
  // The one value is gone now.
  EXPECT_EQ(rx.try_receive(), std::nullopt);
}

TEST_F(OneshotTest, DroppedSenderEndsTheWaitWithNothing) {
  auto [tx, rx] = make_oneshot<int>();
  std::thread dropper([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(2ms);
    auto gone = std::move(tx);
  });
  auto got = run_task<std::optional<int>>(runtime_, [&rx = rx]() -> Task<std::optional<int>> { co_return co_await rx.receive(); });
  dropper.join();
  EXPECT_EQ(got, std::nullopt);
}

TEST_F(OneshotTest, BlockingReceiveOnAnOperatingSystemThread) {
  auto [tx, rx] = make_oneshot<int>();
  auto sender = std::make_shared<OneshotSender<int>>(std::move(tx));
  runtime_.spawn([sender]() -> Task<void> {
    co_await sleep_for(2ms);
    sender->send(17);
  });
  EXPECT_EQ(rx.receive_blocking(), 17);

  auto [tx2, rx2] = make_oneshot<int>();
  std::thread([tx2 = std::move(tx2)]() mutable { auto gone = std::move(tx2); }).join();
  EXPECT_EQ(rx2.receive_blocking(), std::nullopt);
}

TEST_F(OneshotTest, SendFailsWhenTheReceiverIsGoneOrTheSenderWasUsed) {
  auto [tx, rx] = make_oneshot<int>();
  EXPECT_FALSE(tx.is_closed());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  EXPECT_FALSE(tx.send(1));

  auto [tx2, rx2] = make_oneshot<int>();
  EXPECT_TRUE(tx2.send(1));
  EXPECT_FALSE(tx2.send(2));
  EXPECT_EQ(rx2.try_receive(), 1);
}

TEST_F(OneshotTest, CancelledReceiveLosesNothing) {
  auto [tx, rx] = make_oneshot<int>();
  auto timed_out = run_task<std::optional<std::optional<int>>>(runtime_, [&rx = rx]() -> Task<std::optional<std::optional<int>>> {
    co_return co_await with_timeout(rx.receive(), 1ms);
  });
  EXPECT_EQ(timed_out, std::nullopt);
  tx.send(3);
  auto got = run_task<std::optional<int>>(runtime_, [&rx = rx]() -> Task<std::optional<int>> { co_return co_await rx.receive(); });
  EXPECT_EQ(got, 3);
}

}  // namespace
}  // namespace quorvex::runtime

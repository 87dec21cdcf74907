#include "runtime/broadcast.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/run_task.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;
using Received = BroadcastReceived<int>;

class BroadcastTest : public ::testing::Test {
 protected:
  // Receives `count` results.
  std::vector<Received> receive(BroadcastReceiver<int>& rx, int count) {
    return run_task<std::vector<Received>>(runtime_, [&rx, count]() -> Task<std::vector<Received>> {
      std::vector<Received> got;
      for (int i = 0; i < count; ++i) got.push_back(co_await rx.receive());
      co_return got;
    });
  }

  Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1}};
};

TEST_F(BroadcastTest, EveryReceiverGetsWhatWasSentAfterItSubscribed) {
  BroadcastSender<int> tx(8);
  EXPECT_EQ(tx.send(0), 0u);  // nobody listens: dropped
  auto early = tx.subscribe();
  EXPECT_EQ(tx.send(1), 1u);
  auto late = tx.subscribe();
  EXPECT_EQ(tx.send(2), 2u);
  EXPECT_EQ(tx.receiver_count(), 2u);

  EXPECT_EQ(receive(early, 2), (std::vector<Received>{Received(1), Received(2)}));
  EXPECT_EQ(receive(late, 1), (std::vector<Received>{Received(2)}));
}

TEST_F(BroadcastTest, LaggingReceiverSkipsTheOldestOnceThenContinues) {
  auto [tx, slow] = make_broadcast<int>(2);
  for (int i = 1; i <= 5; ++i) tx.send(i);
  EXPECT_EQ(receive(slow, 3), (std::vector<Received>{Received(Lagged{3}), Received(4), Received(5)}));
  tx.send(6);
  EXPECT_EQ(receive(slow, 1), (std::vector<Received>{Received(6)}));
}

TEST_F(BroadcastTest, ClosedAfterTheRestWhenEverySenderIsGone) {
  auto [tx, rx] = make_broadcast<int>(4);
  auto copy = tx;
  tx.send(1);
  { auto gone = std::move(tx); }
  copy.send(2);
  { auto gone = std::move(copy); }
  EXPECT_EQ(receive(rx, 4),
            (std::vector<Received>{Received(1), Received(2), Received(Closed{}), Received(Closed{})}));
}

TEST_F(BroadcastTest, WaitingReceiversWakeForValuesFromAnotherThread) {
  BroadcastSender<std::string> tx(64);
  auto first = tx.subscribe();
  auto second = tx.subscribe();
  std::thread sender([&tx] {
    std::this_thread::sleep_for(2ms);
    tx.send("event");
    auto gone = std::move(tx);
  });
  auto both = run_task<std::vector<std::string>>(runtime_, [&]() -> Task<std::vector<std::string>> {
    std::vector<std::string> got;
    for (auto* rx : {&first, &second}) {
      for (;;) {
        auto received = co_await rx->receive();
        if (std::holds_alternative<Closed>(received)) break;
        got.push_back(std::get<std::string>(received));
      }
    }
    co_return got;
  });
  sender.join();
  EXPECT_EQ(both, (std::vector<std::string>{"event", "event"}));
}

}  // namespace
}  // namespace quorvex::runtime

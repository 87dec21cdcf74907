// The runtime's tasks talk through Boost.Asio's concurrent channels; these
// cases pin down what the code relies on: values cross from plain threads in
// order, closing ends the receivers (dropping what is still buffered), and a
// receive is cancelled with its task group.

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/experimental/channel_error.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/task_group.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;
using TextChannel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::string)>;

TEST(ChannelTest, ValuesSentFromPlainThreadsArriveInOrderThenCloseEndsTheReceiver) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  TextChannel channel(runtime.executor(), 8);
  std::promise<std::string> received;
  std::promise<void> got_all;
  runtime.spawn([&channel, &received, &got_all]() -> Task<void> {
    std::string seen;
    for (;;) {
      auto [ec, value] = co_await channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
      if (ec) {
        seen += ec == boost::asio::experimental::error::channel_closed ? "|closed" : "|" + ec.message();
        break;
      }
      seen += value;
      if (seen == "abc") got_all.set_value();
    }
    received.set_value(seen);
  });
  std::thread sender([&channel] {
    for (const char* piece : {"a", "b", "c"}) {
      while (!channel.try_send(boost::system::error_code(), std::string(piece))) std::this_thread::yield();
    }
  });
  sender.join();
  // Closing drops what is still buffered, so the receiver takes everything first.
  ASSERT_EQ(got_all.get_future().wait_for(10s), std::future_status::ready);
  channel.close();
  auto future = received.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), "abc|closed");
}

TEST(ChannelTest, AReceiveEndsWhenItsGroupIsCancelled) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  TextChannel channel(runtime.executor(), 1);
  TaskGroup group(runtime, "receivers");
  std::promise<boost::system::error_code> ended;
  std::promise<void> waiting;
  group.spawn([&]() -> Task<void> {
    waiting.set_value();
    auto [ec, value] = co_await channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    ended.set_value(ec);
  });
  waiting.get_future().wait();
  group.cancel_and_wait();
  auto future = ended.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  // A channel reports its own code for a cancelled operation.
  EXPECT_EQ(future.get(), boost::asio::experimental::error::channel_cancelled);
}

}  // namespace
}  // namespace quorvex::runtime

#include "runtime/timer.h"

#include <boost/asio/as_tuple.hpp>

namespace quorvex::runtime {

boost::asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

namespace detail {

boost::asio::awaitable<bool> wait_timer(std::chrono::steady_clock::duration duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  // The rival of a time-out is cancelled whenever the work finishes first, which is nearly always: the
  // cancellation comes back as an error code, not as an exception thrown and caught each time.
  const auto [error] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return !error;
}

}  // namespace detail

boost::asio::awaitable<bool> sleep_unless_cancelled(std::chrono::milliseconds duration) {
  co_return co_await detail::wait_timer(duration);
}

}  // namespace quorvex::runtime

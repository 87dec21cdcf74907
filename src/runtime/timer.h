#pragma once
// Timers for tasks: sleeping, time-outs and racing work against a
// cancellation token.
//
//   co_await sleep_for(250ms);
//   auto reply = co_await with_timeout(read_reply(), 30s);        // nullopt: timed out
//   auto done = co_await until_cancelled(token, run_job());       // nullopt: cancelled
//
// The losing side is cancelled through Asio's per-operation cancellation and
// awaited before the result is returned, so nothing keeps running behind the
// caller's back (a blocking call on the blocking pool runs on, but its
// result is dropped).

#include <array>
#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/cancellation.h"

namespace quorvex::runtime {

// Suspends the calling task for the given time. A cancelled task resumes at
// once with operation_aborted.
boost::asio::awaitable<void> sleep_for(std::chrono::milliseconds duration);

// Suspends the calling task for the given time: true when it passed, false when the task was cancelled
// first, told by an error code rather than the exception sleep_for throws (for a loop whose every run
// ends in a cancel).
boost::asio::awaitable<bool> sleep_unless_cancelled(std::chrono::milliseconds duration);

namespace detail {

// Wraps a task's result so the race can hold it before it exists: the
// parallel group needs default-constructible results.
template <class T>
boost::asio::awaitable<std::optional<T>> into_optional(boost::asio::awaitable<T> task) {
  co_return std::optional<T>(co_await std::move(task));
}

inline boost::asio::awaitable<bool> into_optional(boost::asio::awaitable<void> task) {
  co_await std::move(task);
  co_return true;
}

// Runs `work` against `rival`; returns the work's wrapped result when it
// finishes first, an empty result when the rival does. The work's exception
// propagates; the rival's is ignored.
template <class W, class R>
boost::asio::awaitable<W> race(boost::asio::awaitable<W> work, boost::asio::awaitable<R> rival) {
  auto executor = co_await boost::asio::this_coro::executor;
  auto group = boost::asio::experimental::make_parallel_group(
      boost::asio::co_spawn(executor, std::move(work), boost::asio::deferred),
      boost::asio::co_spawn(executor, std::move(rival), boost::asio::deferred));
  auto [order, work_error, work_result, rival_error, rival_result] =
      co_await group.async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  (void)rival_error;
  (void)rival_result;
  if (order[0] != 0) co_return W{};
  if (work_error) std::rethrow_exception(work_error);
  co_return std::move(work_result);
}

boost::asio::awaitable<bool> wait_timer(std::chrono::steady_clock::duration duration);

}  // namespace detail

// The task's result, or nullopt when the time runs out first (the task is
// then cancelled). A time of zero or less times out without starting it.
template <class T, class Rep, class Period>
boost::asio::awaitable<std::optional<T>> with_timeout(boost::asio::awaitable<T> task,
                                                      std::chrono::duration<Rep, Period> timeout) {
  if (timeout <= std::chrono::duration<Rep, Period>::zero()) co_return std::nullopt;
  auto wrapped = detail::into_optional(std::move(task));
  auto timer = detail::wait_timer(std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
  co_return co_await detail::race(std::move(wrapped), std::move(timer));
}

// For tasks without a result: true when the task finished, false when the
// time ran out first.
template <class Rep, class Period>
boost::asio::awaitable<bool> with_timeout(boost::asio::awaitable<void> task,
                                          std::chrono::duration<Rep, Period> timeout) {
  if (timeout <= std::chrono::duration<Rep, Period>::zero()) co_return false;
  auto wrapped = detail::into_optional(std::move(task));
  auto timer = detail::wait_timer(std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
  co_return co_await detail::race(std::move(wrapped), std::move(timer));
}

// The task's result, or nullopt when the token is cancelled first (the task
// is then cancelled). A token cancelled already wins without starting it.
template <class T>
boost::asio::awaitable<std::optional<T>> until_cancelled(const CancellationToken& token,
                                                         boost::asio::awaitable<T> task) {
  if (token.is_cancelled()) co_return std::nullopt;
  auto wrapped = detail::into_optional(std::move(task));
  auto cancelled = detail::into_optional(token.cancelled());
  co_return co_await detail::race(std::move(wrapped), std::move(cancelled));
}

// For tasks without a result: true when the task finished, false when the
// token was cancelled first.
inline boost::asio::awaitable<bool> until_cancelled(const CancellationToken& token,
                                                    boost::asio::awaitable<void> task) {
  if (token.is_cancelled()) co_return false;
  auto wrapped = detail::into_optional(std::move(task));
  auto cancelled = detail::into_optional(token.cancelled());
  co_return co_await detail::race(std::move(wrapped), std::move(cancelled));
}

}  // namespace quorvex::runtime

#include "runtime/detail/waiter.h"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/error.hpp>

namespace quorvex::runtime::detail {

Waiter::Waiter(Handler handler, boost::asio::any_io_executor executor)
    : handler_(std::in_place, std::move(handler)),
      // Counts as outstanding work so the context does not run dry while a
      // task waits for a signal from another thread.
      executor_(boost::asio::prefer(std::move(executor), boost::asio::execution::outstanding_work.tracked)) {}

Waiter::~Waiter() = default;

std::optional<Waiter::Handler> Waiter::take(boost::asio::any_io_executor& executor) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handler_) return std::nullopt;
  // Move construction only: move assignment of any_completion_handler is
  // broken in Boost 1.81 (it recurses).
  std::optional<Handler> handler(std::in_place, std::move(*handler_));
  handler_.reset();
  executor = std::move(executor_);
  return handler;
}

bool Waiter::wake(boost::system::error_code ec) {
  boost::asio::any_io_executor executor;
  auto handler = take(executor);
  if (!handler) return false;
  boost::asio::post(executor, [handler = std::move(*handler), ec]() mutable { std::move(handler)(ec); });
  return true;
}

bool Waiter::done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !handler_.has_value();
}

void Waiter::abandon() {
  boost::asio::any_io_executor executor;
  auto handler = take(executor);
  // Both die here, outside the lock: destroying the handler destroys the
  // suspended task, whose clean-up may touch other waiters.
}

WaiterPtr make_waiter(Waiter::Handler handler, boost::asio::any_io_executor executor,
                      boost::asio::cancellation_slot slot) {
  auto waiter = std::make_shared<Waiter>(std::move(handler), std::move(executor));
  if (slot.is_connected()) {
    slot.assign([weak = std::weak_ptr<Waiter>(waiter)](boost::asio::cancellation_type) {
      if (auto strong = weak.lock()) strong->wake(boost::asio::error::operation_aborted);
    });
  }
  return waiter;
}

}  // namespace quorvex::runtime::detail

#include "runtime/detail/waiter.h"

#include <condition_variable>
#include <unordered_map>

#include <boost/asio/error.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

namespace quorvex::runtime::detail {

// Every pending waiter of one execution context. When the context shuts down
// the suspended tasks are dropped here; nothing else would ever reach them.
class WaiterRegistry : public boost::asio::execution_context::service {
 public:
  using key_type = WaiterRegistry;
  static inline boost::asio::execution_context::id id;

  explicit WaiterRegistry(boost::asio::execution_context& context)
      : boost::asio::execution_context::service(context) {}

  // Returns false when the context has shut down already.
  bool add(const WaiterPtr& waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return false;
    waiters_.emplace(waiter.get(), waiter);
    return true;
  }

  void remove(Waiter* waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiters_.erase(waiter);
  }

  // A wake from any thread is under way until end_wake(): it still posts to
  // the context and releases its work count there. Returns false when the
  // context has shut down already (its waiters are dropped, not woken).
  bool begin_wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return false;
    ++waking_;
    return true;
  }

  void end_wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--waking_ == 0) woken_.notify_all();
  }

 private:
  void shutdown() override {
    for (;;) {
      WaiterPtr waiter;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_down_ = true;
        if (waiters_.empty()) break;
        auto first = waiters_.begin();
        waiter = first->second.lock();
        waiters_.erase(first);
      }
      // Outside the lock: dropping a task runs its clean-up, which may touch
      // other waiters.
      if (waiter) waiter->abandon();
    }
    // The woken task may already have run and its owner be ending the
    // context: a wake still under way on another thread finishes first, as
    // it touches the context until it returns.
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait(lock, [this] { return waking_ == 0; });
  }

  std::mutex mutex_;
  std::condition_variable woken_;
  bool shut_down_ = false;
  int waking_ = 0;  // wakes between begin_wake() and end_wake()
  std::unordered_map<Waiter*, std::weak_ptr<Waiter>> waiters_;
};

Waiter::Waiter(Handler handler, boost::asio::any_io_executor executor)
    : handler_(std::in_place, std::move(handler)),
      // Counts as outstanding work so the context does not run dry while a
      // task waits for a signal from another thread.
      executor_(boost::asio::prefer(std::move(executor), boost::asio::execution::outstanding_work.tracked)) {}

Waiter::~Waiter() = default;

std::optional<Waiter::Handler> Waiter::take(boost::asio::any_io_executor& executor, WaiterRegistry** waking) {
  std::optional<Handler> handler;
  WaiterRegistry* registry = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handler_) return std::nullopt;
    if (waking != nullptr) {
      // A context that has shut down drops its waiters itself.
      if (registry_ == nullptr || !registry_->begin_wake()) return std::nullopt;
      *waking = registry_;
    }
    // Move construction only: move assignment of any_completion_handler
    // recurses in Boost 1.81.
    handler.emplace(std::move(*handler_));
    handler_.reset();
    executor = std::move(executor_);
    registry = std::exchange(registry_, nullptr);
  }
  if (registry != nullptr) registry->remove(this);
  return handler;
}

namespace {

// Ends a wake's count in its context's registry when it goes out of scope.
struct WakeUnderWay {
  WaiterRegistry* registry = nullptr;
  ~WakeUnderWay() {
    if (registry != nullptr) registry->end_wake();
  }
};

}  // namespace

bool Waiter::wake(boost::system::error_code ec) {
  WakeUnderWay under_way;  // ends last, once the executor below has released its work count
  boost::asio::any_io_executor executor;
  auto handler = take(executor, &under_way.registry);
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
  auto handler = take(executor, nullptr);
  // The handler (and with it the suspended task) and the work count die here,
  // outside every lock.
}

WaiterPtr make_waiter(Waiter::Handler handler, boost::asio::any_io_executor executor,
                      boost::asio::cancellation_slot slot) {
  auto& context = boost::asio::query(executor, boost::asio::execution::context);
  auto& registry = boost::asio::use_service<WaiterRegistry>(context);
  auto waiter = std::make_shared<Waiter>(std::move(handler), std::move(executor));
  {
    // Set before add() so a shutdown that abandons the waiter at once finds
    // it registered; a take() before add() cannot happen, nobody else knows
    // the waiter yet.
    std::lock_guard<std::mutex> lock(waiter->mutex_);
    waiter->registry_ = &registry;
  }
  if (!registry.add(waiter)) {
    {
      std::lock_guard<std::mutex> lock(waiter->mutex_);
      waiter->registry_ = nullptr;
    }
    waiter->abandon();
    return waiter;
  }
  if (slot.is_connected()) {
    slot.assign([weak = std::weak_ptr<Waiter>(waiter)](boost::asio::cancellation_type) {
      if (auto strong = weak.lock()) strong->wake(boost::asio::error::operation_aborted);
    });
  }
  return waiter;
}

boost::asio::awaitable<void> throw_if_cancelled() {
  auto state = co_await boost::asio::this_coro::cancellation_state;
  if (state.cancelled() != boost::asio::cancellation_type::none) {
    throw boost::system::system_error(boost::asio::error::operation_aborted);
  }
}

void WaitList::add(WaiterPtr waiter) {
  // Drop waiters that finished elsewhere (cancelled), so repeated cancelled
  // waits do not pile up.
  while (!waiters_.empty() && waiters_.front()->done()) waiters_.pop_front();
  while (!waiters_.empty() && waiters_.back()->done()) waiters_.pop_back();
  waiters_.push_back(std::move(waiter));
}

bool WaitList::wake_one(boost::system::error_code ec) {
  while (!waiters_.empty()) {
    auto waiter = std::move(waiters_.front());
    waiters_.pop_front();
    if (waiter->wake(ec)) return true;
  }
  return false;
}

void WaitList::wake_all(boost::system::error_code ec) {
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto& waiter : waiters) waiter->wake(ec);
}

bool WaitList::empty() const {
  for (const auto& waiter : waiters_) {
    if (!waiter->done()) return false;
  }
  return true;
}

}  // namespace quorvex::runtime::detail

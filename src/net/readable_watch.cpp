#include "net/readable_watch.h"

#include <utility>

#include <boost/asio/detail/reactor.hpp>
#include <boost/asio/detail/reactor_op.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

namespace quorvex::net {

namespace asio = boost::asio;

namespace {

// The watch as the reactor holds it: a read operation that stays queued while the watcher says so.
class WatchOp : public asio::detail::reactor_op {
 public:
  explicit WatchOp(std::shared_ptr<ReadableWatcher> watcher)
      : reactor_op(boost::system::error_code(), &WatchOp::perform_watch, &WatchOp::complete_watch),
        watcher_(std::move(watcher)) {}

 private:
  static status perform_watch(reactor_op* base) {
    auto* op = static_cast<WatchOp*>(base);
    if (op->watcher_->on_socket_readable()) return not_done;
    op->watcher_done_ = true;
    return done;
  }

  // owner: none when the context is shutting down and the operation is only destroyed.
  static void complete_watch(void* owner, asio::detail::scheduler_operation* base, const boost::system::error_code&,
                             std::size_t) {
    auto* op = static_cast<WatchOp*>(base);
    std::shared_ptr<ReadableWatcher> watcher = std::move(op->watcher_);
    WatchEnd why = WatchEnd::kNotBegun;
    if (owner == nullptr) {
      why = WatchEnd::kShutdown;
    } else if (op->watcher_done_) {
      why = WatchEnd::kWatcherDone;
    } else if (op->ec_ == asio::error::operation_aborted) {
      why = WatchEnd::kCancelled;
    }
    delete op;
    watcher->on_watch_end(why);
  }

  std::shared_ptr<ReadableWatcher> watcher_;
  bool watcher_done_ = false;
};

}  // namespace

void WatchableSocket::watch_readable(std::shared_ptr<ReadableWatcher> watcher) {
  auto& reactor = asio::use_service<asio::detail::reactor>(asio::query(get_executor(), asio::execution::context));
  auto& implementation = impl_.get_implementation();
  auto* op = new WatchOp(std::move(watcher));
  // Never tried at once: the watcher is first called from the reactor's look, after this returns. The
  // socket's registration is re-armed instead, so bytes that came before are told as readiness too.
  reactor.start_op(asio::detail::reactor::read_op, implementation.socket_, implementation.reactor_data_, op, false,
                   false);
}

}  // namespace quorvex::net

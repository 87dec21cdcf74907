#include "runtime/cancellation.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <boost/system/system_error.hpp>

#include "runtime/detail/waiter.h"
#include "support/diag.h"

namespace quorvex::runtime {

struct CancellationToken::State {
  std::stop_source source;
  // Links this token to its parent; destroyed first, so the parent stops
  // pointing at a dead child before the source goes away.
  std::optional<std::stop_callback<std::function<void()>>> parent_link;
};

namespace {

std::function<void()> guarded(std::function<void()> fn) {
  return [fn = std::move(fn)] {
    try {
      if (fn) fn();
    } catch (const std::exception& error) {
      diag::line(diag::kDesktop, std::string("cancellation callback failed: ") + error.what());
    } catch (...) {
      diag::line(diag::kDesktop, "cancellation callback failed: unknown error");
    }
  };
}

boost::asio::awaitable<void> wait_cancelled(std::stop_token token) {
  std::optional<std::stop_callback<std::function<void()>>> registration;
  auto arm = [&registration, &token](detail::WaiterPtr waiter) {
    registration.emplace(token, std::function<void()>([waiter] { waiter->wake(); }));
  };
  auto ec = co_await detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
}

}  // namespace

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

CancellationToken::CancellationToken(std::shared_ptr<State> state) : state_(std::move(state)) {}

void CancellationToken::cancel() const { state_->source.request_stop(); }

bool CancellationToken::is_cancelled() const { return state_->source.stop_requested(); }

CancellationToken CancellationToken::child() const {
  auto child_state = std::make_shared<State>();
  // The parent's callback holds only the child's stop state, never the child
  // token itself, so dropping every child handle unregisters it.
  child_state->parent_link.emplace(state_->source.get_token(),
                                   std::function<void()>([source = child_state->source]() mutable {
                                     source.request_stop();
                                   }));
  return CancellationToken(std::move(child_state));
}

CancelRegistration CancellationToken::on_cancel(std::function<void()> fn) const {
  CancelRegistration registration;
  registration.callback_ =
      std::make_unique<CancelRegistration::Callback>(state_->source.get_token(), guarded(std::move(fn)));
  return registration;
}

boost::asio::awaitable<void> CancellationToken::cancelled() const {
  return wait_cancelled(state_->source.get_token());
}

}  // namespace quorvex::runtime

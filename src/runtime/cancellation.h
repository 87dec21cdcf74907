#pragma once
// Cooperative cancellation shared between tasks and threads.
//
// A CancellationToken is a cheap handle to shared state: copies cancel
// together. child() makes a token that is cancelled with its parent but can
// also be cancelled on its own without touching the parent.
//
//   auto token = CancellationToken();
//   auto registration = token.on_cancel([&] { child_process.kill(); });
//   co_await token.cancelled();

#include <functional>
#include <memory>
#include <stop_token>

#include <boost/asio/awaitable.hpp>

namespace quorvex::runtime {

// Keeps a cancellation callback registered; destroying it unregisters the
// callback. When the callback is running on another thread at that moment,
// the destructor waits for it to return.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(CancelRegistration&&) noexcept = default;
  CancelRegistration& operator=(CancelRegistration&&) noexcept = default;
  ~CancelRegistration() = default;

  // Unregisters now.
  void reset() { callback_.reset(); }
  // Whether a callback is still registered (it may have run already).
  bool active() const { return callback_ != nullptr; }

 private:
  friend class CancellationToken;
  using Callback = std::stop_callback<std::function<void()>>;
  std::unique_ptr<Callback> callback_;
};

class CancellationToken {
 public:
  CancellationToken();  // a fresh, uncancelled token

  // Idempotent; cancels every child too and runs each callback once.
  void cancel() const;
  bool is_cancelled() const;

  // A token cancelled when this one is (not the other way round).
  CancellationToken child() const;

  // Runs fn once at cancellation (at once, on this thread, when already
  // cancelled). The callback runs on the thread that cancels; it must not
  // block for long. An exception it throws is written as a diagnostic.
  [[nodiscard]] CancelRegistration on_cancel(std::function<void()> fn) const;

  // Completes when the token is cancelled. Aborts (operation_aborted) when the
  // awaiting task is cancelled first.
  boost::asio::awaitable<void> cancelled() const;

 private:
  struct State;
  explicit CancellationToken(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quorvex::runtime

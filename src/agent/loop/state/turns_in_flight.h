#pragma once
// The host turns running in the application, so that quitting cuts them off as a stop does and waits
// until each has stored what it has (the user's message and the reply so far) before the runtime and
// the brain stores go. Shared by every copy of the turn services.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "runtime/cancellation.h"

namespace quorvex::host_turn {

// What the kept record of a running turn says in its stored reply until the turn ends: what is left
// of a turn whose application was killed or crashed.
inline constexpr const char* kCutOffAtQuit = "Cut off when the app quit.";
// What a turn that the application's quitting stopped (as a stop does) says in its stored reply.
inline constexpr const char* kStoppedAtQuit = "Stopped when the app quit.";

class TurnsInFlight {
 public:
  // Held by a running turn for its whole life (its seal included). Move-only.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept : owner_(std::move(other.owner_)) {}
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

   private:
    friend class TurnsInFlight;
    explicit Hold(std::shared_ptr<TurnsInFlight> owner) : owner_(std::move(owner)) {}
    void release();
    std::shared_ptr<TurnsInFlight> owner_;
  };

  // A turn that starts; its stop token is to descend from quit().
  static Hold hold(const std::shared_ptr<TurnsInFlight>& turns);
  // Cancelled once the application quits.
  const runtime::CancellationToken& quit() const { return quit_; }
  bool quitting() const { return quit_.is_cancelled(); }
  // Cancels quit() and blocks until no turn holds on (or `limit` passed); whether they all ended.
  // Never from a runtime thread.
  bool cut_off_and_wait(std::chrono::milliseconds limit);

 private:
  runtime::CancellationToken quit_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
};

}  // namespace quorvex::host_turn

#include "agent/loop/state/turns_in_flight.h"

#include <utility>

namespace quorvex::host_turn {

TurnsInFlight::Hold& TurnsInFlight::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::move(other.owner_);
  }
  return *this;
}

void TurnsInFlight::Hold::release() {
  const std::shared_ptr<TurnsInFlight> owner = std::exchange(owner_, nullptr);
  if (!owner) return;
  std::lock_guard<std::mutex> lock(owner->mutex_);
  if (--owner->running_ == 0) owner->ended_.notify_all();
}

TurnsInFlight::Hold TurnsInFlight::hold(const std::shared_ptr<TurnsInFlight>& turns) {
  if (!turns) return Hold();
  std::lock_guard<std::mutex> lock(turns->mutex_);
  ++turns->running_;
  return Hold(turns);
}

bool TurnsInFlight::cut_off_and_wait(std::chrono::milliseconds limit) {
  quit_.cancel();
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, limit, [this] { return running_ == 0; });
}

}  // namespace quorvex::host_turn

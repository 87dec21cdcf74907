#include "orchestrator/host/wake_map_keep.h"

#include <utility>

namespace quorvex::orchestrator::host {

std::optional<std::string> WakeMapKeep::text_for(host_turn::TurnMapInputs inputs, const host_turn::MapMint& mint) {
  std::optional<host_turn::TurnMapMint> kept;
  std::uint64_t drops = 0;
  {
    std::lock_guard lock(mutex_);
    kept = kept_;
    drops = drops_;
  }
  std::optional<std::string> text = host_turn::kept_or_minted(kept, std::move(inputs), mint);
  std::lock_guard lock(mutex_);
  if (drops == drops_) kept_ = std::move(kept);
  return text;
}

void WakeMapKeep::drop() {
  std::lock_guard lock(mutex_);
  kept_.reset();
  ++drops_;
}

}  // namespace quorvex::orchestrator::host

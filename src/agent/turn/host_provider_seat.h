#pragma once
// The LLM settings seated for host turns that bring none of their own (turns started by peers, the
// command line or the remote gateway use what the window seated); empty until the window sets
// runnable settings. Held normalised. A poisoned lock reads as an empty seat and takes nothing.
// Whether the seat holds settings is also kept in `seated` (host_provider_seated), for the peer's
// ready answer, which every peer thread asks for and which must not queue on the lock.

#include <atomic>
#include <optional>

#include "records/host_turn_records.h"
#include "support/named_mutex.h"

namespace quorvex::turn {

struct HostProviderSeat {
  NamedMutex<std::optional<records::HostTurnLlmOverlay>> overlay{"host provider seat lock"};
  // Written by set_host_provider_seat only, under the lock: true once runnable settings are in it.
  std::atomic<bool> seated{false};
};

}  // namespace quorvex::turn
